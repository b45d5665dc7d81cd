# Every caption of every layer type's panel keeps to one line in the window as it opens, and the window
# keeps its width whichever layer is selected: the sliders lend the captions the little room they lack.
require_relative 'window_helpers'

open_with_stack(stack_bytes)
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'applyEffect shows the window')
settle
width = LimnexWindow.rect('window')[2]

LimnexWindow.rows.each do |name|
  LimnexWindow.select(name)
  settle(name)
  check_equal(width, LimnexWindow.rect('window')[2], "#{name}: the window's width")
  LimnexWindow.captions.each do |text, _x, _y, _w, h, line|
    check(h < 1.5 * line, "#{name}: \"#{text.tr("\n", ' ')}\" takes #{h} px, a line being #{line} px")
  end
  slug = name.downcase.gsub(/[^a-z0-9]+/, '-')
  LimnexWindow.capture(artefact("captions-#{slug}#{ENV['LIMNEX_CAPTURE_SUFFIX']}.png")) if name =~ /Umbrant|transition/i
end
puts "captions: #{LimnexWindow.rows.size} panels in a window #{width} px wide"
puts 'captions ok'
