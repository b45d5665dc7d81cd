# A render request on a model whose tool was never chosen: the tool comes up and the window gives the empty
# stack its default preset, which renders. Without the extension's window nothing fills the stack, and the
# request is refused with that reason.
require_relative 'tool_helpers'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
check(!model.tools.active_tool, 'the tool was never chosen')
view = model.active_view
ENV['TMPDIR'] = Dir.mktmpdir
check(LimnexEx.initAPI('tests', nil), 'initAPI')
dir = Dir.mktmpdir
out = File.join(dir, 'render.png')
size = [320, 320 * view.vpheight / view.vpwidth]
calls = []
started = LimnexEx.renderFrameStart(out, { 'resolution' => size }, proc { |p, _| calls << p; true }, nil)

if ENV['LIMNEX_NO_TOOLKIT']
  check_equal(false, started, 'a request without the window')
  check(extension_log.include?('Render request refused: the layer stack has no layers'), "the reason: #{extension_log}")
  check(!File.exist?(out), 'no file')
  check_equal([], LimnexEx.class_variable_get(:@@BatchCallbacks), 'nothing registered')
else
  check_equal(true, started, 'a request on a model that never had the tool')
  check(Hostsim.run_until(60) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the request: #{calls}")
  check_equal(1.0, calls.last, "the request's outcome: #{extension_log}")
  picture = Hostsim::Native.read_png(out)
  check_equal(size, picture[0, 2], 'the size of the written image')
  reference = File.join(dir, 'reference.png')
  check(view.write_image(reference, size[0], size[1], true), 'the host renders the view')
  plain = Hostsim::Native.read_png(reference)[3].unpack('C*').each_slice(picture[2]).to_a
  drawn = picture[3].unpack('C*').each_slice(picture[2]).to_a
  changed = plain.zip(drawn).count { |a, b| a[0, 3] != b[0, 3] }.to_f / plain.size
  check(changed > 0.2, "the default preset changes only #{changed} of the view")
end
puts 'render_api_new_model ok'
