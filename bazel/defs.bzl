"""Build settings of our libraries and gurdo_models(), the conversion rule.

load("@gurdo_mqo_to_zmd//bazel:defs.bzl", "gurdo_models")

gurdo_models(
    name = "models",
    srcs = ["models/crate.mqo", "models/plank.mqo"],
    textures = ["models/crate_specular.bmp"],
    scale = "2",
)

gives models/crate.zmd, models/crate.zmd.txt, models/crate.log and the same
for plank, in the package's output folder (bazel-bin/PACKAGE/models/).
"""

# The project's version: the programs' banner and --version, and the reader
# library's zmd_version(). It must equal project(VERSION) of CMakeLists.txt.
GURDO_VERSION = "1.0.3"

# The scene files are compared bit for bit: no fused multiply-add and no
# reassociation anywhere in our code, as in the CMake build.
QX_COPTS = select({
    "@bazel_tools//src/conditions:windows_msvc": ["/std:c++20"],
    "//conditions:default": [
        "-std=c++20",
        "-Wall",
        "-Wextra",
        "-fno-fast-math",
        "-ffp-contract=off",
    ],
})

# Checked contracts in every build but -c opt.
QX_DEFINES = select({
    "@gurdo_mqo_to_zmd//bazel:opt": [],
    "//conditions:default": ["QX_ASSERTS"],
})

GurdoModelsInfo = provider(
    doc = "The outputs of a gurdo_models target, one record per model.",
    fields = {
        "models": "list of struct(name, source, zmd, txt, log), in the order of srcs",
    },
)

def _model_name(src):
    name = src.basename
    if not name.endswith(".mqo"):
        fail("gurdo_models: %s is not a .mqo file" % src.short_path)
    return name[:-len(".mqo")]

def _gurdo_models_impl(ctx):
    names = {}
    for src in ctx.files.srcs:
        name = _model_name(src)
        if name in names:
            fail("gurdo_models: two models named %s (%s and %s)" % (name, names[name].short_path, src.short_path))
        names[name] = src
    textures = {}
    for texture in ctx.files.textures:
        if texture.basename in textures:
            fail("gurdo_models: two textures named %s" % texture.basename)
        textures[texture.basename] = texture

    models = []
    outputs = []
    for src in ctx.files.srcs:
        name = _model_name(src)

        # The converter probes the model's folder for texture files: each
        # model gets a folder of its own that holds the model and the
        # declared textures and nothing else, whatever the execution
        # strategy, so the outputs depend on the declared inputs alone.
        staged = ctx.actions.declare_file("%s.inputs/%s/%s.mqo" % (ctx.label.name, name, name))
        ctx.actions.symlink(output = staged, target_file = src)
        inputs = [staged]
        for basename, texture in textures.items():
            link = ctx.actions.declare_file("%s.inputs/%s/%s" % (ctx.label.name, name, basename))
            ctx.actions.symlink(output = link, target_file = texture)
            inputs.append(link)

        zmd = ctx.actions.declare_file("%s/%s.zmd" % (ctx.label.name, name))
        txt = ctx.actions.declare_file("%s/%s.zmd.txt" % (ctx.label.name, name))
        log = ctx.actions.declare_file("%s/%s.log" % (ctx.label.name, name))

        args = ctx.actions.args()
        args.add("convert")
        args.add("--quiet")
        args.add_all(["-j", "1"])
        args.add("--converter", ctx.executable._converter)
        args.add("--scale", ctx.attr.scale)
        if ctx.attr.strict:
            args.add("--strict")
        if ctx.attr.default_material:
            args.add("--default-material", ctx.attr.default_material)
        args.add("-o", zmd.dirname)
        args.add(staged)

        ctx.actions.run(
            executable = ctx.executable._tool,
            arguments = [args],
            inputs = inputs,
            tools = [ctx.executable._converter],
            outputs = [zmd, txt, log],
            mnemonic = "GurdoConvert",
            progress_message = "Converting %s" % src.short_path,
        )
        models.append(struct(name = name, source = src, zmd = zmd, txt = txt, log = log))
        outputs.extend([zmd, txt, log])

    return [
        DefaultInfo(files = depset(outputs)),
        GurdoModelsInfo(models = models),
    ]

gurdo_models = rule(
    implementation = _gurdo_models_impl,
    doc = """Converts each model of srcs with gurdo_mqo_to_zmd, one action per model.

Each action sees only its model and the files of textures (the texture files
the converter may probe; their names, not their folders, count). A model
that fails fails the build with the converter's error line. With strict, a
model whose log has an ERROR line fails too. default_material names the
material that the faces without one take.""",
    attrs = {
        "srcs": attr.label_list(allow_files = [".mqo"], mandatory = True),
        "textures": attr.label_list(allow_files = True),
        "scale": attr.string(default = "1"),
        "strict": attr.bool(default = False),
        "default_material": attr.string(),
        "_converter": attr.label(
            default = "@gurdo_mqo_to_zmd//converter:gurdo_mqo_to_zmd",
            executable = True,
            cfg = "exec",
        ),
        "_tool": attr.label(
            default = "@gurdo_mqo_to_zmd//tools:gurdo_zmd",
            executable = True,
            cfg = "exec",
        ),
    },
)
