# Started with a settings file far larger than any: the user is told once, at start-up, that it was not read
# and where it was kept, and the extension starts with its default settings.
require_relative 'check'

told = -> { Hostsim.messages.grep(/did not read its settings file/) }
check_equal(1, told.call.size, "the report at start-up: #{Hostsim.messages}")
check(told.call.first.include?(File.join('LimnexEx', 'settings', 'settings.bin.damaged')), told.call.first)
check(Hostsim.run_until(3) { LimnexEx.observed_models == [Sketchup.active_model] }, 'no model object')
Sketchup.quit
check_equal(1, told.call.size, "told again at quit: #{Hostsim.messages}")
puts 'settings_large ok'
