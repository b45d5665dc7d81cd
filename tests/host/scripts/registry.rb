# The model registry through new, open, activate, save with a new GUID and close, watched through the
# test module's trail.
require_relative 'check'

house = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [house] }, 'no model object for the opened model')
check_equal(['create house', 'init house', 'read house '], take_trail, 'the opened model')

LimnexTest.payload = 'house data'
Sketchup.file_new
fresh = Sketchup.active_model
check_equal(['write house', 'cleanup house', 'destroy house', 'create Untitled', 'init Untitled', 'read Untitled '],
            take_trail, 'a new model')
check_equal([fresh], LimnexEx.observed_models, 'observers after new')
check(house.attribute_dictionary('Limnex'), 'the previous model got its data')

LimnexTest.payload = 'fresh data'
Sketchup.hostsim_activate(house)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [house] }, 'activation did not switch the model object')
check_equal(['write Untitled', 'cleanup Untitled', 'destroy Untitled', 'create house', 'init house',
             'read house house data'], take_trail, 'activating the other model')

LimnexEx.applyEffect
check_equal(['welcome'], take_trail, 'the user\'s command offers the welcome window')
tool = house.tools.active_tool
house.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
guid = house.guid
LimnexTest.payload = 'saved data'
path = File.join(Dir.mktmpdir, 'house.json')
house.save(path)
check(house.guid != guid, 'the save did not change the GUID')
check_equal(['write house', 'presave house', 'save house'], take_trail, 'saving')
Hostsim.run(0.5)
check_equal([], take_trail, 'ticks after the save')
check(house.tools.active_tool.equal?(tool), 'the tool instance survived the save')
check_equal([tool], LimnexEx.class_variable_get(:@@Tools).keys, 'tool objects after the save')

house.close
check(Hostsim.run_until(3) { LimnexEx.observed_models == [fresh] }, 'no model object after closing')
check_equal(['destroy house', 'create Untitled', 'init Untitled', 'read Untitled fresh data'], take_trail,
            'closing drops the object unwritten and the remaining model reads its data')
check_equal({}, LimnexEx.class_variable_get(:@@Tools), 'tool objects after closing')

# With no model left the host answers false (older hosts nil): the extension has no model object then and
# answers its functions as for none, until a model is open again.
fresh.close
Hostsim.run(0.3)
check_equal([], LimnexEx.observed_models, 'observers with no model')
check_equal(['destroy Untitled'], take_trail, 'closing the last model')
check_equal(false, LimnexEx.applyEffect, 'the command with no model')
check_equal(-1.0, LimnexTest.page_time(0, true), 'scene times with no model')
check_equal([-1, false], [LimnexTest.selected_page, LimnexTest.select_page(0)], 'scenes with no model')
Sketchup.file_new
check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object for a new model')
puts 'registry ok'
