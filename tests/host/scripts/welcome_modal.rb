# The host keeps its timers firing while a modal window runs its loop: the welcome window, opened by the
# user's command, stays open while the user switches to another document. The registry follows the switch
# from the timer meanwhile, and the command then acts on the model that is active when the window closes.
require_relative 'check'

house = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [house] }, 'no model object for the opened model')
Sketchup.file_new
other = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [other] }, 'no model object for the new model')
Sketchup.hostsim_activate(house)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [house] }, 'no model object after activating')

# The user closes the window once the registry has followed the switch; until then the command has not
# returned, so whatever the timer did meanwhile it did inside the window's loop.
during = nil
UI.start_timer(0.05) { Sketchup.hostsim_activate(other) }
closer = UI.start_timer(0.05, true) do
  next unless LimnexEx.observed_models == [other]
  during ||= take_trail
  UI.stop_timer(closer) if LimnexTest.end_modal
end
take_trail
check_equal(true, LimnexEx.applyEffect, 'the command')
check_equal(['welcome', 'write house', 'cleanup house', 'destroy house', 'create Untitled'], during&.first(5),
            'the timer ticked while the window was open')
check(other.tools.active_tool.is_a?(LimnexEx::Tool), 'the tool is on the model active when the window closed')
check_equal(nil, house.tools.active_tool, 'the model left meanwhile has no tool')
ticks(3)
check_equal([other], LimnexEx.observed_models, 'the registry after the window')
puts 'welcome_modal ok'
