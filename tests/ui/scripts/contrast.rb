# Every caption of the window keeps a contrast of at least 4.5:1 against its background, measured on the
# screen: its background is the colour most of its pixels have, its text the pixel that stands out most.
# Run with the desktop's light and dark themes; the enabled tools stand out from their toolbar and the
# disabled Stop tool is fainter than they are.
require_relative 'window_helpers'

THEME = ENV.fetch('LIMNEX_THEME')

rows = window_with_rows
measured = {}
%w[Blur Color Umbrant].each do |name|
  LimnexWindow.select(name)
  check(Hostsim.run_until(5) { LimnexWindow.selected == [name] }, "#{name} is selected")
  settle(name)
  LimnexWindow.capture(artefact("contrast-#{name.downcase}-#{THEME}#{ENV['LIMNEX_CAPTURE_SUFFIX']}.png"))
  LimnexWindow.window_captions.each do |text, rect|
    measured[text] ||= contrast(rect) + [rect]
  end
end
%w[Effects\ list Blur\ properties Auto\ update Full\ update Purge\ styles Name Visible Blend\ mode].each do |text|
  check(measured.key?(text), "the caption #{text} was not measured: #{measured.keys}")
end
low = measured.select { |_, m| m[0] < 4.5 }
check(low.empty?, "#{THEME}: captions under 4.5:1: #{low.map { |t, m| "#{t.inspect} #{m[0]} (#{m[2]} on #{m[1]})" }.join(', ')}")
puts "contrast #{THEME}: #{measured.size} captions, the lowest #{measured.min_by { |_, m| m[0] }.then { |t, m| "#{t.inspect} #{m[0]}" }}"

# The Stop tool is disabled while nothing runs: its icon is fainter against the toolbar than an enabled one,
# and an enabled tool stands out from the toolbar the theme draws by at least 3:1.
check(Hostsim.run_until(30) { !LimnexWindow.enabled_tools.include?('Stop') }, 'the Stop tool is disabled')
stop = contrast(LimnexWindow.first_tool_rect('Stop'))[0]
update = contrast(LimnexWindow.first_tool_rect('Update'))[0]
check(stop < update, "#{THEME}: the disabled Stop tool stands out #{stop}:1, the enabled Update tool #{update}:1")
check(update >= 3.0, "#{THEME}: the enabled Update tool stands out only #{update}:1 from its toolbar")
puts "contrast #{THEME}: Stop #{stop}:1, Update #{update}:1"
puts 'contrast ok'
