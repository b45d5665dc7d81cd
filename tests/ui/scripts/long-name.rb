# A layer renamed with a long name: its row cuts the name to the room it has and every row keeps its type
# icon inside the list; the layer's Name field reaches the end of the panel's rows.
require_relative 'window_helpers'

LONG = 'Soft pencil strokes on the walls and the ground'

open_with_stack(stack_bytes)
run_done('the stored stack') { LimnexEx.applyEffect }
first = LimnexWindow.rows[0]
LimnexWindow.answer_effect('Filters', 'Blur')
run_done('adding a blur') do
  LimnexWindow.select(first)
  check(LimnexWindow.press('Add effect'), 'Add effect is enabled')
end
panel_of(first, 'Name')
run_done('renaming the layer') { LimnexWindow.enter('Name', LONG) }
wait_for("the row named #{LONG}") { LimnexWindow.rows.include?(LONG) }
settle
check(LimnexWindow.capture(artefact('long-layer-name.png')), 'the capture of the window')

LimnexWindow.rows.each do |name|
  parts = LimnexWindow.row_rects(name)
  list = parts['list']
  right = list[0] + list[2]
  check(parts['row'][0] + parts['row'][2] <= right, "the row of #{name} ends past the list: #{parts.inspect}")
  check(parts['icon'][0] + parts['icon'][2] <= right, "the icon of #{name} lies past the list: #{parts.inspect}")
  check(parts['name'][0] + parts['name'][2] <= parts['icon'][0], "the name of #{name} runs into its icon: #{parts.inspect}")
end

x, _, width, _, right = LimnexWindow.field_rect('Name')
check((x + width - 1 - right).abs <= 2, "the Name field ends at #{x + width - 1}, the rows at #{right}")
check(width > 150, "the Name field is #{width} pixels wide")
puts 'long-name ok'
