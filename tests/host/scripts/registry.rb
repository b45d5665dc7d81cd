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
ticks(5)
check_equal([], take_trail, 'ticks after the save')
check(house.tools.active_tool.equal?(tool), 'the tool instance survived the save')
check_equal([tool], LimnexEx.class_variable_get(:@@Tools).keys, 'tool objects after the save')

# The model object's members named after the module functions reach its virtual operations with their
# arguments (a view change passes the view, not the model) and answer true.
answers = LimnexTest.call_event_members
check_equal([true] * 25, answers, 'the answers of the event members')
check_equal(['on_pre_save_model 1', 'on_save_model 1', 'on_delete_model 1', 'on_erase_all 1', 'on_explode 1',
             'on_transaction_abort 1', 'on_transaction_commit 1', 'on_transaction_empty 1',
             'on_transaction_redo 1', 'on_transaction_start 1', 'on_transaction_undo 1',
             'on_active_path_changed 1', 'on_element_added 1 2', 'on_element_modified 1 2',
             'on_element_removed 1 2', 'on_active_section_plane_changed 1', 'on_layer_changed 1 2',
             'on_layer_folder_changed 1 2', 'on_material_change 1 2', 'on_material_remove 1 2',
             'on_shadow_info_changed 1 2', 'on_rendering_options_changed 1 2', 'on_active_tool_changed 1 2 3',
             'on_tool_state_changed 1 2 3 4', 'on_view_changed 2'], take_trail, 'the operations the members reach')

house.close
check(Hostsim.run_until(3) { LimnexEx.observed_models == [fresh] }, 'no model object after closing')
check_equal(['destroy house', 'create Untitled', 'init Untitled', 'read Untitled fresh data'], take_trail,
            'closing drops the object unwritten and the remaining model reads its data')
check_equal({}, LimnexEx.class_variable_get(:@@Tools), 'tool objects after closing')

# With no model left the host answers false (older hosts nil): the extension has no model object then and
# answers its functions as for none, until a model is open again.
fresh.close
ticks(3)
check_equal([], LimnexEx.observed_models, 'observers with no model')
check_equal(['destroy Untitled'], take_trail, 'closing the last model')
check_equal(false, LimnexEx.applyEffect, 'the command with no model')
check_equal(-1.0, LimnexTest.page_time(0, true), 'scene times with no model')
check_equal([-1, false], [LimnexTest.selected_page, LimnexTest.select_page(0)], 'scenes with no model')
Sketchup.file_new
check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object for a new model')
puts 'registry ok'
