// The scene page of gurdo_zmd view: draws the embedded .glb with three.js,
// lists what the scene holds, and names the material under the pointer.
// With "#preview" in its address it draws exactly what gurdo_zmd preview
// frames, at the preview's size, with nothing else on the page.
(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('scene-data').textContent);
  const preview = location.hash === '#preview';
  if (preview) document.body.classList.add('preview');

  function text(tag, content, className) {
    const e = document.createElement(tag);
    if (content !== undefined) e.textContent = content;
    if (className) e.className = className;
    return e;
  }
  function colour(c) {
    return new THREE.Color(c[0], c[1], c[2]);
  }
  function cssColour(c) {
    return 'rgb(' + c.map(function (v) { return Math.round(v * 255); }).join(',') + ')';
  }
  // The scene's axes are +Z up; the page's, as glTF's, +Y up.
  function toPage(v) {
    return new THREE.Vector3(v[0], v[2], -v[1]);
  }

  const renderer = new THREE.WebGLRenderer({ antialias: !preview });
  renderer.setPixelRatio(preview ? 1 : window.devicePixelRatio);
  document.body.insertBefore(renderer.domElement, document.body.firstChild);
  const scene = new THREE.Scene();
  scene.background = colour(data.background);
  const camera = new THREE.PerspectiveCamera(data.camera.fov * 180 / Math.PI, 1, 0.01, 100);
  scene.add(camera);
  scene.add(new THREE.AmbientLight(0xffffff, 0.25));
  const light = new THREE.DirectionalLight(0xffffff, 0.85);
  light.position.set(-0.15, 0.35, 1);  // at the viewer's head, as the preview's light
  camera.add(light);

  const cam = data.camera;
  const eye = toPage(cam.eye), target = toPage(cam.target), up = toPage(cam.up);
  const radius = Math.max(cam.radius, 1e-6);
  const controls = new THREE.OrbitControls(camera, renderer.domElement);

  function home() {
    camera.position.copy(eye);
    camera.up.copy(up);
    controls.target.copy(target);
    camera.lookAt(target);
    controls.update();
  }

  // The preview's pinhole: focal length and image centre in pixels of a
  // picture of its size, y down.
  function previewProjection() {
    const w = cam.width, h = cam.height, f = cam.focal;
    const near = cam.near, far = eye.distanceTo(target) + 4 * radius;
    const m = new THREE.Matrix4();
    m.set(2 * f / w, 0, 1 - 2 * cam.centerx / w, 0,
          0, 2 * f / h, 2 * cam.centery / h - 1, 0,
          0, 0, -(far + near) / (far - near), -2 * far * near / (far - near),
          0, 0, -1, 0);
    camera.projectionMatrix.copy(m);
    if (camera.projectionMatrixInverse) camera.projectionMatrixInverse.getInverse(m);
  }

  function resize() {
    if (preview) {
      renderer.setSize(cam.width, cam.height);
      previewProjection();
    } else {
      // The panel keeps its strip on the right; the scene has the rest.
      const width = Math.max(1, window.innerWidth - document.getElementById('panel').offsetWidth);
      renderer.setSize(width, window.innerHeight);
      camera.aspect = width / Math.max(1, window.innerHeight);
      camera.near = Math.max(cam.near, radius * 1e-3);
      camera.far = eye.distanceTo(target) * 10 + 10 * radius;
      camera.updateProjectionMatrix();
    }
    draw();
  }

  const materials = [];  // every material the loader made
  let model = null;
  function draw() {
    renderer.render(scene, camera);
  }

  function setShading(flat, wireframe) {
    materials.forEach(function (m) {
      m.flatShading = flat;
      m.wireframe = wireframe;
      m.needsUpdate = true;
    });
    draw();
  }

  function panel() {
    const p = document.getElementById('panel');
    p.appendChild(text('h1', data.name));
    const totals = text('div', data.counts.geometries + ' geometries, ' + data.counts.patches + ' patches, ' +
      data.counts.vertices + ' vertices, ' + data.counts.triangles + ' triangles');
    p.appendChild(totals);
    data.notes.forEach(function (n) { p.appendChild(text('div', n, 'note')); });

    p.appendChild(text('h2', 'Display'));
    const flat = document.createElement('input');
    flat.type = 'checkbox';
    flat.id = 'flat';
    const wire = document.createElement('input');
    wire.type = 'checkbox';
    wire.id = 'wireframe';
    [[flat, 'Flat shading'], [wire, 'Wireframe']].forEach(function (pair) {
      const l = text('label');
      l.appendChild(pair[0]);
      l.appendChild(document.createTextNode(' ' + pair[1]));
      p.appendChild(l);
      pair[0].addEventListener('change', function () { setShading(flat.checked, wire.checked); });
    });
    const reset = text('button', 'Frame the scene');
    reset.addEventListener('click', function () { home(); draw(); });
    p.appendChild(reset);

    p.appendChild(text('h2', 'Materials (' + data.materials.length + ')'));
    const mt = text('table');
    data.materials.forEach(function (m, i) {
      const row = text('tr');
      const name = text('td');
      const swatch = text('span', undefined, 'swatch');
      swatch.style.background = cssColour(m.colour);
      name.appendChild(swatch);
      name.appendChild(document.createTextNode(i + '  ' + m.name));
      row.appendChild(name);
      row.appendChild(text('td', m.texture, 'n'));
      mt.appendChild(row);
    });
    p.appendChild(mt);

    p.appendChild(text('h2', 'Geometries (' + data.geometries.length + ')'));
    const gt = text('table');
    data.geometries.forEach(function (g, i) {
      const row = text('tr');
      row.appendChild(text('td', i + '  ' + g.name));
      row.appendChild(text('td', g.patches.length + ' patches', 'n'));
      gt.appendChild(row);
      g.patches.forEach(function (patch, k) {
        const r = text('tr');
        const m = data.materials[patch.material];
        r.appendChild(text('td', '\u00a0\u00a0patch ' + k + ': ' + (m ? m.name : 'no material')));
        r.appendChild(text('td', patch.vertices + ' v, ' + patch.triangles + ' t', 'n'));
        gt.appendChild(r);
      });
    });
    p.appendChild(gt);
  }

  function hover() {
    const tip = document.getElementById('tip');
    const ray = new THREE.Raycaster();
    const pointer = new THREE.Vector2();
    renderer.domElement.addEventListener('pointermove', function (event) {
      if (!model) return;
      const box = renderer.domElement.getBoundingClientRect();
      pointer.set((event.clientX - box.left) / box.width * 2 - 1, -(event.clientY - box.top) / box.height * 2 + 1);
      ray.setFromCamera(pointer, camera);
      const hit = ray.intersectObject(model, true)[0];
      const index = hit && hit.object.material && hit.object.material.userData.material;
      const m = index !== undefined ? data.materials[index] : undefined;
      if (!m) {
        tip.style.display = 'none';
        return;
      }
      tip.textContent = m.name;
      tip.style.left = (event.clientX + 14) + 'px';
      tip.style.top = (event.clientY + 10) + 'px';
      tip.style.display = 'block';
    });
    renderer.domElement.addEventListener('pointerleave', function () { tip.style.display = 'none'; });
  }

  const binary = atob(data.glb);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);

  panel();
  hover();
  home();
  controls.addEventListener('change', draw);
  window.addEventListener('resize', resize);
  resize();
  new THREE.GLTFLoader().parse(bytes.buffer, '', function (gltf) {
    model = gltf.scene;
    model.traverse(function (o) {
      if (!o.isMesh) return;
      const index = o.material.userData.material;
      const m = data.materials[index];
      o.material.color = colour(m ? m.colour : data.nomaterial);
      o.material.side = THREE.DoubleSide;
      if (materials.indexOf(o.material) < 0) materials.push(o.material);
    });
    scene.add(model);
    resize();
    document.title = data.name + ' (drawn)';
  }, function (error) {
    document.getElementById('panel').appendChild(text('div', 'cannot draw the scene: ' + error, 'note'));
    document.title = data.name + ' (not drawn)';
  });
})();
