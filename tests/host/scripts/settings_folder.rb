# Started with a folder (or, with EXPECT_REASON, something else that is not a file) where the settings file
# belongs: the user is told once, in plain words, that the settings cannot be kept, why and which file, at
# start-up and not again at quit.
require_relative 'check'

reason = ENV.fetch('EXPECT_REASON', 'the settings file is a folder')

told = -> { Hostsim.messages.grep(/cannot keep its settings/) }
check_equal(1, told.call.size, "the report at start-up: #{Hostsim.messages}")
check(told.call.first.include?(reason), told.call.first)
check(told.call.first.include?(File.join('LimnexEx', 'settings', 'settings.bin')), told.call.first)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object')
Sketchup.quit
check_equal(1, told.call.size, "told again at quit: #{Hostsim.messages}")
puts 'settings_folder ok'
