# Started where a folder or the log cannot be made: the user is told once, in words of their own, which
# folder or file it is, what it holds and the system's reason; without its folders the extension defines
# nothing.
require_relative 'check'

expected = ENV.fetch('EXPECT_MESSAGE')
told = Hostsim.messages.select { |m| m.start_with?('Limnex cannot') }
check_equal([expected], told.map { |m| m.split("\n\n").first }, 'the reports at start-up')
check(told.none? { |m| m.include?('::') || m.include?('All Users') }, told.inspect)
started = ENV['EXPECT_STARTED'] == '1'
check_equal(started, Object.const_defined?(:LimnexEx), 'the extension started')
Sketchup.quit if started
puts 'startup_message ok'
