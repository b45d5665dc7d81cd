# The window and its dialogs under the keyboard, with real key events: Tab stops only on controls that act
# on keys, the effects list once; Up and Down move the selection and Delete removes the selected effect as
# the Remove tool does; a focused slider shows a mark and moves by its step, Home and End to its ends; the
# Effect and Resolution dialogs open with the focus on their first field and Enter confirms them; Escape
# closes the colour pop-up.
require_relative 'window_helpers'

def focus_name
  focus = LimnexWindow.focus
  focus && focus[1]
end

def tab_to(name, limit = 40)
  limit.times do
    return true if focus_name == name

    LimnexWindow.key('Tab')
  end
  false
end

def selected
  LimnexWindow.selected.first
end

rows = window_with_rows
list = LimnexWindow.row_rects(rows[0])['list']

# A press on a row gives the list the keys.
LimnexWindow.select('Blur')
check(Hostsim.run_until(5) { selected == 'Blur' }, 'the Blur panel')
check_equal('effectsListKeys', focus_name, 'the focus after a press on a row')

# One round of Tab from the list back to it.
stops = []
40.times do
  LimnexWindow.key('Tab')
  focus = LimnexWindow.focus
  break if focus.nil? || focus[1] == 'effectsListKeys'

  stops << focus
end
check_equal('effectsListKeys', focus_name, "Tab comes back to the list after #{stops.map { |f| f[0..1] }}")
stops.each do |kind, name, label, rect|
  check(!%w[panel scrollBar gauge].include?(name) || kind == 'wxPanel' && name == 'slider',
        "Tab stops on #{kind} #{name} #{label.inspect} at #{rect}")
  check(!inside?(rect, list), "Tab stops on #{kind} #{name} inside the list at #{rect}")
end
check(stops.any? { |f| f[1] == 'slider' }, "Tab reaches the sliders: #{stops.map { |f| f[0..1] }}")
check(stops.any? { |f| f[2] == 'Auto update' }, 'Tab reaches the option boxes')
check(stops.size <= 12, "#{stops.size} Tab stops: #{stops.map { |f| f[0..1] }}")
puts "keys: Tab stops #{stops.map { |f| "#{f[0]}:#{f[2].empty? ? f[1] : f[2]}" }.join(', ')}"

# Up and Down in the list.
at = rows.index('Blur')
LimnexWindow.key('Down')
check(Hostsim.run_until(5) { selected == rows[at + 1] }, "Down selects #{rows[at + 1]}, not #{selected}")
LimnexWindow.key('Up')
LimnexWindow.key('Up')
check(Hostsim.run_until(5) { selected == rows[at - 1] }, "Up twice selects #{rows[at - 1]}, not #{selected}")
check_equal('effectsListKeys', focus_name, 'the list keeps the keys')

# Delete removes the selected effect as the Remove tool does: the panel empties.
gone = selected
LimnexWindow.key('Delete')
check(Hostsim.run_until(5) { LimnexWindow.rows.size == rows.size - 1 }, 'Delete removes one row')
check_equal(rows - [gone], LimnexWindow.rows, 'the rows after Delete')
check((LimnexWindow.field('Name') rescue nil).nil?, 'the panel is empty after Delete')
check_equal([], LimnexWindow.selected, 'the selection after Delete')
check(!LimnexWindow.enabled_tools.include?('Remove effect'), 'nothing is selected after Delete')

# A slider: its mark, its step, its ends.
LimnexWindow.select('Blur')
check(Hostsim.run_until(5) { selected == 'Blur' }, 'the Blur panel again')
slider = LimnexWindow.panel_rect('Size', 'slider')
unfocused = LimnexWindow.pixels(slider)
check(tab_to('slider'), 'Tab reaches the Size slider')
focused = LimnexWindow.pixels(slider)
LimnexWindow.capture(artefact('keys-focused-slider-1024x700-dark.png'))
edge = (0...slider[2]).map { |x| focused[x] }
check(focused != unfocused && edge.uniq.size > 1, 'the focused slider shows no mark on its edge')
value = -> { LimnexWindow.field('Size').to_f }
LimnexWindow.key('Home')
low = value.call
LimnexWindow.key('Left')
check_equal(low, value.call, 'Left at the low end')
LimnexWindow.key('Right')
one = value.call
LimnexWindow.key('Right')
two = value.call
check(one > low && (two - one - (one - low)).abs < 1e-6, "Right moves by the step: #{low}, #{one}, #{two}")
LimnexWindow.key('Left')
check_equal(one, value.call, 'Left moves back by the step')
LimnexWindow.key('End')
high = value.call
LimnexWindow.key('Right')
check(high > two && value.call == high, "End goes to the high end: #{high}, then #{value.call}")

# The colour pop-up: Space on the swatch opens it, Escape closes it.
LimnexWindow.select(rows.find { |n| n == 'Color' })
settle('the Color panel')
check(tab_to('panel'), 'Tab reaches the colour swatch')
LimnexWindow.key('space')
check(Hostsim.run_until(5) { LimnexWindow.windows.include?('') }, "Space opens the colour pop-up: #{LimnexWindow.windows}")
LimnexWindow.capture_screen(artefact('keys-colour-popup-1024x700-dark.png'))
LimnexWindow.key('Escape')
check(Hostsim.run_until(5) { !LimnexWindow.windows.include?('') }, 'Escape closes the colour pop-up')

# The Effect dialog: the focus on its first field, Enter adds the effect.
count = LimnexWindow.rows.size
effect = nil
LimnexWindow.answer_dialog do
  proc do
    effect = LimnexWindow.focus
    LimnexWindow.key('Return')
  end
end
check(LimnexWindow.press('Add effect'), 'Add effect is enabled')
no_failures('the Effect dialog')
check_equal('wxChoice', effect && effect[0], "the Effect dialog's focus")
check(Hostsim.run_until(5) { LimnexWindow.rows.size == count + 1 }, 'Enter in the Effect dialog adds the effect')

# The Resolution dialog: the focus on its first field that takes it, Enter keeps what was typed.
first = nil
LimnexWindow.answer_dialog do
  proc do
    first = LimnexWindow.focus
    LimnexDialog.check('Use viewport', false)
    # The choice that had the focus is disabled now; a user puts the focus in the width field.
    line = LimnexDialog.part('Width')[:whole]
    10.times do
      f = LimnexWindow.focus
      break if f && f[0] == 'wxTextCtrl' && (f[3][1] + f[3][3] / 2 - line[1] - line[3] / 2).abs < line[3]

      LimnexWindow.key('Tab')
    end
    LimnexDialog.type('Width', '800')
    LimnexWindow.key('Return')
  end
end
check(LimnexWindow.press('Change resolution'), 'Change resolution is enabled')
no_failures('the Resolution dialog')
check_equal('wxChoice', first && first[0], "the Resolution dialog's focus with the viewport's size")
again = nil
LimnexWindow.answer_dialog do
  proc do
    again = [LimnexWindow.focus, LimnexDialog.text('Width')]
    LimnexDialog.press('Cancel')
  end
end
check(Hostsim.run_until(30) { LimnexWindow.enabled_tools.include?('Change resolution') }, 'the window is idle')
check(LimnexWindow.press('Change resolution'), 'Change resolution is enabled again')
no_failures('the Resolution dialog again')
check_equal('800', again[1], 'the width Enter confirmed')
check_equal(%w[wxTextCtrl text], again[0][0..1], "the Resolution dialog's focus with a size of its own")
puts 'keys ok'
