# Registers the test extension as the host's extension manager would find it.
ext = SketchupExtension.new('Hostsim test extension', File.join(ENV.fetch('HOSTSIM_TEST_EXTENSION_DIR'), 'hostsim_test_extension'))
ext.description = 'Draws a yellow block over the view'
Sketchup.register_extension(ext, true)
