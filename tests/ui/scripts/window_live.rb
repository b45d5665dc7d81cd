# The live view after another extension's render request, for every installed preset: once the request is
# served the view runs again at the current camera and follows camera changes, each time showing what a
# fresh run at that camera shows; a request made while the view runs leaves the status and the gauge at
# "Done" once the view has run again, and whenever the status says "Done" the window's commands are enabled.
# The window's Stop ends a request as stopped by the user.
require_relative 'window_helpers'

model = Sketchup.active_model
view = model.active_view
run_done('the default preset', 120) { LimnexEx.applyEffect }
check(LimnexEx.initAPI('tests', nil), 'initAPI')
out = Dir.mktmpdir
size = [320, 320 * view.vpheight / view.vpwidth]
calls = []
serve = lambda do |name|
  calls.clear
  check_equal(true, LimnexEx.renderFrameStart(File.join(out, name), { 'resolution' => size },
                                              proc { |p, _| calls << p; true }, nil), "the request #{name}")
  check(Hostsim.run_until(60) { calls.last == 1.0 || calls.last == -1.0 }, "no end of #{name}: #{calls}")
  check_equal(1.0, calls.last, "the request #{name}")
end
# The view turned a little about the model, the nth time.
turn = lambda do |n|
  camera = view.camera
  eye = camera.eye
  view.camera = Sketchup::Camera.new(Geom::Point3d.new(eye.x + 40 * n, eye.y, eye.z + 10 * n), camera.target, camera.up)
end
# The view once its run, started by the block, has ended at "Done" with the gauge full.
settled = lambda do |what, &block|
  picture = run_done(what, 120, &block)
  check(Hostsim.run_until(10) { LimnexWindow.gauge >= 97 }, "#{what}: the gauge shows #{LimnexWindow.gauge}")
  picture
end
fresh = ->(what) { settled.call("#{what}, run afresh") { check(LimnexWindow.press('Update'), 'Update') } }

presets = Dir.children(File.join(ENV.fetch('LIMNEX_EXTENSION_DIR'), 'presets')).grep(/\.lmx\z/).map { |f| File.basename(f, '.lmx') }.sort
check_equal(5, presets.size, "the installed presets: #{presets}")
# The window's commands each time the status bar said "Done": a run that says it is done has given the window
# back to the user by then, not at some later turn of the loop.
at_done = []
Sketchup.singleton_class.prepend(Module.new do
  define_method(:status_text=) do |text|
    at_done << (LimnexWindow.commands_now rescue ['no window']) if text == 'Done'
    super(text)
  end
end)
given_back = lambda do |what|
  check(!at_done.empty?, "#{what}: the status never said Done")
  held = at_done.reject { |now| now.include?('Update') && now.any? { |c| c.start_with?('Change preset') } }
  check(held.empty?, "#{what}: the status said Done while the window's enabled commands were #{held.first}")
  at_done.clear
end
presets.each_with_index do |preset, i|
  LimnexWindow.answer_dialog { proc { LimnexDialog.click(preset) } }
  settled.call(preset) { check(LimnexWindow.press_button('Change preset'), 'the preset button') }
  no_failures("the preset list for #{preset}")

  # Served while the view is idle, then the camera turns: the view follows it.
  serve.call("#{preset}-idle.png")
  turned = settled.call("#{preset}: the view after a request and a turn") { turn.call(1) }
  diff = difference(turned, fresh.call(preset))
  check(diff < 0.01, "#{preset}: the view after a request differs from a fresh run in #{diff} of its pixels")

  # Served while the view runs after a turn: the view runs again at the turned camera.
  turn.call(2)
  check(Hostsim.run_until(30) { Sketchup.hostsim_status_text.start_with?('Processing') }, "#{preset}: the view runs")
  Sketchup.status_text = ''
  serve.call("#{preset}-running.png")
  during = settled.call("#{preset}: the view after a request during its run")
  diff = difference(during, fresh.call(preset))
  check(diff < 0.01, "#{preset}: the view after a request during its run differs from a fresh run in #{diff}")
  given_back.call(preset)
  LimnexWindow.capture_screen(artefact("live-#{i}.png"))
end

# The window's Stop during a request ends it as a failure that names the user as the one who stopped it.
calls.clear
check_equal(true, LimnexEx.renderFrameStart(File.join(out, 'stopped.png'), { 'resolution' => [1600, 1200] },
                                            proc { |p, _| calls << p; true }, nil), 'a large request')
check(Hostsim.run_until(30) { LimnexWindow.enabled_tools.include?('Stop') }, 'Stop during the request')
check(LimnexWindow.press('Stop'), "the window's Stop")
check(Hostsim.run_until(30) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the stopped request: #{calls}")
check_equal(-1.0, calls.last, 'the stopped request failed')
check(extension_log.include?('Render request failed: the user stopped the run in the Limnex window'),
      "the reason in the log: #{extension_log.lines.grep(/Render request/)}")
check(!File.exist?(File.join(out, 'stopped.png')), 'no picture of the stopped request')

# A stack the user emptied: a request is refused before it selects the tool or shows the window.
check(Hostsim.run_until(60) { LimnexWindow.enabled_tools.include?('New project') }, 'New project is enabled')
LimnexWindow.answer_dialog { :yes }
check(LimnexWindow.press('New project'), 'New project')
check_equal([], LimnexWindow.rows, 'the emptied stack')
model.select_tool(nil)
check(Hostsim.run_until(5) { !LimnexWindow.shown? }, 'the window hides with the tool')
check_equal(false, LimnexEx.renderFrameStart(File.join(out, 'empty.png'), { 'resolution' => size }, proc { true }, nil),
            'a request for the empty stack')
check(extension_log.include?('Render request refused: the layer stack has no layers'), 'the reason in the log')
check_equal(nil, model.tools.active_tool, 'the refused request selected no tool')
check_equal(false, LimnexWindow.shown?, 'the refused request showed no window')
puts 'window_live ok'
