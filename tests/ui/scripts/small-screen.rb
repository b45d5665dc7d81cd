# On a small screen the window keeps within the screen's work area whichever layer is selected: a panel
# taller than the room left scrolls, while the effects list, the gauge and the option boxes stay in sight.
require_relative 'window_helpers'

open_with_stack(stack_bytes)
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'applyEffect shows the window')
screen = LimnexWindow.rect('screen')
check_equal([0, 0, 1024, 700], screen, 'the work area of the small screen')

tallest = nil
LimnexWindow.rows.each do |name|
  LimnexWindow.select(name)
  settle
  window = LimnexWindow.rect('window')
  check(inside?(window, screen), "#{name}: the window #{window} leaves the screen #{screen}")
  ['effectsList', 'gauge', 'Auto update', 'Full update', 'Purge styles'].each do |part|
    rect = LimnexWindow.rect(part)
    check(rect[2] > 0 && inside?(rect, window) && rect == LimnexWindow.rect(part),
          "#{name}: #{part} at #{rect} is not wholly in the window #{window}")
  end
  # The panel's lowest setting comes into sight once the panel is scrolled to its end.
  LimnexWindow.scroll_panel(20)
  settle
  visible = LimnexWindow.rect('panel')
  lowest = LimnexWindow.panel_controls.max_by { |r| r[1] + r[3] }
  check(inside?(lowest, visible), "#{name}: the lowest setting #{lowest} is out of sight of the panel #{visible}")
  LimnexWindow.scroll_panel(-20)
  settle
  height = LimnexWindow.panel_controls.map { |r| r[1] + r[3] }.max - LimnexWindow.panel_controls.map { |r| r[1] }.min
  tallest = [name, height] if tallest.nil? || height > tallest[1]
end

# The tallest panel needs more room than the screen has: the window takes the screen's height and scrolls.
LimnexWindow.select(tallest[0])
settle
check_equal(screen[3], LimnexWindow.rect('window')[3], "the window's height with the #{tallest[0]} panel")
check(LimnexWindow.capture_screen(artefact('small-screen-tallest-panel.png')), 'the screenshot')
LimnexWindow.scroll_panel(20)
settle
check(LimnexWindow.capture_screen(artefact('small-screen-tallest-panel-scrolled.png')), 'the screenshot')
puts "small-screen: the tallest panel is #{tallest[0]}'s, #{tallest[1]} px"
puts 'small-screen ok'
