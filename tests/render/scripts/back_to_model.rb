# Back to the first of two models, whose tool the host kept active: its window, its preset name and its
# picture are as they were, and a camera change starts a run again.
require_relative 'render_helpers'

first = Sketchup.active_model
LimnexEx.applyEffect
check(Hostsim.run_until(10) { LimnexRenderTest.processor_state == 4 }, 'the first picture')
LimnexRenderTest.dialogs
label = LimnexRenderTest.preset_label
check(label.end_with?('(Current: Pencil 1)'), "the preset button names the preset: #{label}")
check_equal(true, LimnexRenderTest.window_shown, 'the window is shown')

Sketchup.file_new
second = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [second] }, 'no model object for the second model')
LimnexEx.applyEffect
check(Hostsim.run_until(10) { LimnexRenderTest.processor_state == 4 }, 'the second picture')

Sketchup.hostsim_activate(first)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [first] }, 'no model object after coming back')
check(Hostsim.run_until(10) { LimnexRenderTest.processor_state == 4 }, 'no picture after coming back')
check_equal(true, LimnexRenderTest.window_shown, 'the window is shown again')
check_equal(label, LimnexRenderTest.preset_label, 'the preset name is back')
check_equal(true, LimnexRenderTest.command_enabled(:batch), 'the commands work')
starts = Hostsim.status_history.count('Processing: 0%')
view = first.active_view
camera = view.camera
view.camera = Sketchup::Camera.new(camera.eye + Geom::Vector3d.new(50, 0, 0), camera.target, camera.up)
check(Hostsim.run_until(10) { Hostsim.status_history.count('Processing: 0%') > starts }, 'a camera change starts a run')
check_equal([], LimnexRenderTest.dialogs, 'no message')
puts 'back_to_model ok'
