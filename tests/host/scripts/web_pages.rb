# The help and forum commands, and the crash-report settings read from the settings file.
require_relative 'check'

Hostsim.opened_urls.clear
Hostsim.messages.clear
LimnexEx.help
LimnexEx.forums
if ENV['EXPECT_WEB_HOST']
  base = "http://#{ENV['EXPECT_WEB_HOST']}"
  check_equal(["#{base}/help.php?pn=Limnex&pv=3.1.1", "#{base}/forums.php?pn=Limnex&pv=3.1.1"],
              Hostsim.opened_urls, 'the pages opened')
  check_equal([], Hostsim.messages, 'messages')
else
  check_equal([], Hostsim.opened_urls, 'no page without a web server')
  check_equal(2, Hostsim.messages.size, "the user is told: #{Hostsim.messages}")
  Hostsim.messages.each { |m| check(m.include?('No web address is configured'), m) }
end
check_equal(ENV.fetch('EXPECT_CRASH', '').split('|', -1), LimnexTest.crash_settings, 'crash-report settings')
puts 'web_pages ok'
