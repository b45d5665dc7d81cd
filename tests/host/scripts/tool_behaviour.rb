# The tool's scene functions, and runs that meet a moving view with automatic update on.
require_relative 'check'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
view = model.active_view

model.pages.selected_page = model.pages[1]
check_equal(1, LimnexTest.selected_page, 'the selected scene')
[model.pages.count, -1].each { |i| check_equal(false, LimnexTest.select_page(i), "select scene #{i}") }
check_equal(true, LimnexTest.select_page(2), 'select a scene')
check_equal(1, LimnexTest.selected_page, 'the scenes move from the timer, after the call')
wait_for('the scene selected by time') { LimnexTest.selected_page == 2 }

def run_under_way
  check(Hostsim.run_until(5) { p = LimnexTest.processor; p[0] == 2 && p[1] >= 0.4 }, "no run: #{LimnexTest.processor}")
end

def done
  check(Hostsim.run_until(5) { LimnexTest.processor[0] == 4 }, "the run did not end: #{LimnexTest.processor}")
end

check(LimnexTest.add_layer(9, 'Passes'), 'add a layer of several passes')
LimnexTest.select_tool('Limnex', false)
run_under_way
# A notification that leaves the camera where it was changes nothing.
starts = Hostsim.status_history.count('Processing: 0%')
LimnexEx.viewChanged(model, view)
done
check_equal(starts, Hostsim.status_history.count('Processing: 0%'), 'a run after an unmoved view change')
ticks(5)
check_equal(4, LimnexTest.processor[0], 'a finished multi-pass stack is not started again')

# Moving the camera during a run lets the run end and starts another one after it.
LimnexTest.select_tool('Limnex', false)
run_under_way
starts = Hostsim.status_history.count('Processing: 0%')
camera = view.camera
view.camera = Sketchup::Camera.new(camera.eye + Geom::Vector3d.new(50, 0, 0), camera.target, camera.up)
done
check(Hostsim.status_history.count('Processing: 0%') > starts, 'no run after the moved one')

# A scene move runs after the call that asked for it; by then the model may have lost its scenes (hosts before
# 19 crash when asked to show a frame without one) or another model may be the active one.
LimnexTest.select_tool('Limnex', false)
check_equal(true, LimnexTest.select_page(0), 'select the first scene')
selected = LimnexTest.selected_page
Sketchup.file_new
fresh = Sketchup.active_model
ticks(3)
check_equal(0, fresh.pages.count, 'the new model has no scenes')
Sketchup.hostsim_activate(model)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object after activating again')
check_equal(selected, LimnexTest.selected_page, 'a move for a model that is no longer the active one is dropped')
check_equal(true, LimnexTest.select_page(0), 'select the first scene again')
model.pages.to_a.each { |page| model.pages.erase(page) }
ticks(3)
check_equal(-1, LimnexTest.selected_page, 'a model whose scenes were all erased')

Sketchup.hostsim_activate(fresh)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object')
check_equal(-1, LimnexTest.selected_page, 'a model without scenes')
check_equal(false, LimnexTest.select_page(0), 'no scene to select')
puts 'tool_behaviour ok'
