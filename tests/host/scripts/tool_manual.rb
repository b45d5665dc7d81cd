# With automatic update off, drawing never starts a run; moving the camera during a run the stack cannot
# follow deselects the tool.
require_relative 'check'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
view = model.active_view
check(LimnexTest.add_layer(9, 'Passes'), 'add a layer of several passes')
LimnexTest.select_tool('Limnex', false)
ticks(6)
check([0, 5].include?(LimnexTest.processor[0]), "a run started without the update command: #{LimnexTest.processor}")
LimnexTest.force_update
check(Hostsim.run_until(5) { p = LimnexTest.processor; p[0] == 2 && p[1] >= 0.4 }, "no run: #{LimnexTest.processor}")
check(model.tools.active_tool, 'the tool is active during the run')
camera = view.camera
view.camera = Sketchup::Camera.new(camera.eye + Geom::Vector3d.new(50, 0, 0), camera.target, camera.up)
check(Hostsim.run_until(2) { model.tools.active_tool.nil? }, 'moving the camera deselects the tool')
puts 'tool_manual ok'
