# The effects list shows where the keyboard focus is, with real key events, in the desktop's light or dark
# theme: a dotted mark just inside the selected row while the list has the keys, round the whole list with
# no row selected, and the list as it was once the focus leaves it. Measured on the screen.
require 'set'
require_relative 'window_helpers'

THEME = ENV.fetch('LIMNEX_THEME')

def focus_name
  focus = LimnexWindow.focus
  focus && focus[1]
end

def tab_to_list
  40.times do
    return true if focus_name == 'effectsListKeys'

    LimnexWindow.key('Tab')
  end
  false
end

def tab_away
  LimnexWindow.key('Tab')
  check(focus_name != 'effectsListKeys', 'Tab leaves the list')
  settle('the list without the focus')
end

# The mark the second picture of the rectangle adds to the first on these sides: one pixel wide, a dotted
# line that stands out from what it covers by at least 3:1, the non-text contrast the web's accessibility
# guidelines ask for; every other pixel is as it was.
# The marked pixels of each side, "side marked/all".
def check_mark(what, rect, before, after, sides = %w[top bottom left right])
  w, h = rect[2], rect[3]
  lines = { 'top' => (0...w).map { |x| [x, 0] }, 'bottom' => (0...w).map { |x| [x, h - 1] },
            'left' => (0...h).map { |y| [0, y] }, 'right' => (0...h).map { |y| [w - 1, y] } }
  counts = sides.map do |side|
    marked = lines[side].count { |x, y| ratio(after[y * w + x], before[y * w + x]) >= 3 }
    check(marked >= lines[side].size / 4 && marked < lines[side].size,
          "#{THEME}: #{what}: #{marked} of the #{lines[side].size} pixels of the #{side} side marked")
    "#{side} #{marked}/#{lines[side].size}"
  end
  on_sides = sides.flat_map { |side| lines[side].map { |x, y| y * w + x } }.to_set
  others = (0...w * h).count { |i| !on_sides.include?(i) && before[i] != after[i] }
  check_equal(0, others, "#{THEME}: #{what}: the pixels changed off the mark")
  counts.join(', ')
end

rows = window_with_rows

LimnexWindow.select('Blur')
check(Hostsim.run_until(5) { LimnexWindow.selected == ['Blur'] }, 'Blur is selected')
tab_away
row = LimnexWindow.row_rects('Blur')['row']
unfocused = LimnexWindow.pixels(row)

check(tab_to_list, 'Tab comes back to the list')
settle('the list with the focus')
row_mark = check_mark('the selected row', row, unfocused, LimnexWindow.pixels(row))
LimnexWindow.capture(artefact("list-focus-row-1024x700-#{THEME}.png"))
tab_away
check(LimnexWindow.pixels(row) == unfocused, "#{THEME}: the selected row is as it was once the focus left")

# Delete leaves no row selected and the focus in the list: the mark goes round the rows, which fill the
# list past its bottom.
check(tab_to_list, 'Tab comes back to the list again')
LimnexWindow.key('Delete')
check(Hostsim.run_until(5) { LimnexWindow.rows.size == rows.size - 1 && LimnexWindow.selected.empty? },
      'Delete removes the selected row')
check_equal('effectsListKeys', focus_name, 'the focus after Delete')
settle('the list after Delete')
list = LimnexWindow.row_rects(rows.first)['list']
focused = LimnexWindow.pixels(list)
LimnexWindow.capture(artefact("list-focus-none-1024x700-#{THEME}.png"))
tab_away
list_mark = check_mark('the list without a selected row', list, LimnexWindow.pixels(list), focused, %w[top left right])
puts "list_focus #{THEME}: the selected row #{row_mark}; the rows #{list_mark}"
puts 'list_focus ok'
