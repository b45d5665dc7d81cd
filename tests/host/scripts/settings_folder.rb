# Started with a folder where the settings file belongs: the user is told once, in plain words, that the
# settings cannot be kept and why, at start-up and not again at quit.
require_relative 'check'

told = -> { Hostsim.messages.grep(/cannot keep its settings/) }
check_equal(1, told.call.size, "the report at start-up: #{Hostsim.messages}")
check(told.call.first.include?('the settings file is a folder'), told.call.first)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object')
Sketchup.quit
check_equal(1, told.call.size, "told again at quit: #{Hostsim.messages}")
puts 'settings_folder ok'
