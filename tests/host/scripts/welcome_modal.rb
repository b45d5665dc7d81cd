# The host keeps its timers firing while a modal window runs its loop: the welcome window, opened by the
# user's command, stays open while the user switches to another document. The registry keeps its model
# object while the window is open (nothing that a dialog may belong to goes under it), follows the switch
# once the window has closed, and the command acts on the model that is active then.
require_relative 'check'

house = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [house] }, 'no model object for the opened model')
Sketchup.file_new
other = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [other] }, 'no model object for the new model')
Sketchup.hostsim_activate(house)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [house] }, 'no model object after activating')

# The user closes the window once the extension's timer has ticked a few times after the switch; until then
# the command has not returned, so whatever the timer did meanwhile it did inside the window's loop.
during = nil
ticks(0)
switched_at = nil
UI.start_timer(0.05) do
  Sketchup.hostsim_activate(other)
  switched_at = $limnex_ticks
end
closer = UI.start_timer(0.05, true) do
  next unless switched_at && $limnex_ticks >= switched_at + 3
  during ||= [take_trail, LimnexEx.observed_models]
  UI.stop_timer(closer) if LimnexTest.end_modal
end
take_trail
check_equal(true, LimnexEx.applyEffect, 'the command')
check_equal([['welcome'], [house]], during, 'the timer ticked while the window was open and the object stayed')
check_equal(['write house', 'cleanup house', 'destroy house', 'create Untitled'], take_trail.first(4),
            'the switch once the window closed')
check(other.tools.active_tool.is_a?(LimnexEx::Tool), 'the tool is on the model active when the window closed')
check_equal(nil, house.tools.active_tool, 'the model left meanwhile has no tool')
ticks(3)
check_equal([other], LimnexEx.observed_models, 'the registry after the window')
puts 'welcome_modal ok'
