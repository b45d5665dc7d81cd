# Starts and quits without a command of the user's, for what a run leaves behind in the user folder.
require_relative 'check'

check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object')
Sketchup.quit
check_equal(false, LimnexEx.onTimer, 'a tick after quitting')
puts 'quit ok'
