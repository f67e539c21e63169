// node gltf_validate.mjs VALIDATOR_DIR FILE.glb|FILE.gltf...
// Runs the glTF validator on each file and prints one line per file:
// "FILE errors E warnings W vertices V triangles T", then the messages of
// any error or warning. Exit 0 when every file ran through the validator.
import { createRequire } from 'module';
import fs from 'fs';
import path from 'path';

const [validatordir, ...files] = process.argv.slice(2);
const require = createRequire(path.join(validatordir, 'index.js'));
const validator = require(path.resolve(validatordir));

let failed = false;
for (const file of files) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const folder = path.dirname(file);
  try {
    const report = await validator.validateBytes(bytes, {
      uri: path.basename(file),
      maxIssues: 100,
      externalResourceFunction: (uri) =>
        new Promise((resolve, reject) => {
          fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) => (error ? reject(error.toString()) : resolve(new Uint8Array(data))));
        }),
    });
    const info = report.info || {};
    console.log(`${file} errors ${report.issues.numErrors} warnings ${report.issues.numWarnings} vertices ${info.totalVertexCount} triangles ${info.totalTriangleCount}`);
    for (const m of report.issues.messages) {
      if (m.severity <= 1) console.log(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''} ${m.message}`);
    }
  } catch (error) {
    console.log(`${file} failed ${error}`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
