# On a small screen the window's dialogs stay inside its work area: the picker of installed pictures,
# opened with the pointer low on the screen, and the animation dialog of a model with a very long scene
# name, whose scene lists cut the name and show it whole as their tooltip. Every panel keeps the window's
# margin on both sides, and a selected row that was half out of the list's sight is scrolled into it.
require_relative 'window_helpers'

MARGIN = 3
LONG = ('A walk round the house in the evening light, ' * 5)[0, 200]
SUFFIX = ENV.fetch('LIMNEX_CAPTURE_SUFFIX', '')

open_with_stack(stack_bytes)
Sketchup.active_model.pages[0].name = LONG
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'applyEffect shows the window')
screen = LimnexWindow.rect('screen')

# Each row as it is selected, the row half out of sight first, once the list has laid its rows out.
rows = LimnexWindow.rows
wait_for('the rows are laid out') { LimnexWindow.row_rects(rows.last)['row'][3].positive? }
half = rows.find do |name|
  parts = LimnexWindow.row_rects(name)
  list = parts['list']
  parts['row'][1] < list[1] + list[3] && parts['row'][1] + parts['row'][3] > list[1] + list[3]
end
check(half, "no row is cut by the list's lower edge: #{rows.map { |n| LimnexWindow.row_rects(n)['row'] }}")
([half] + (rows - [half])).each do |name|
  LimnexWindow.select(name)
  settle(name)
  parts = LimnexWindow.row_rects(name)
  check(inside?(parts['row'], parts['list']), "#{name}: the selected row #{parts['row']} is out of the list's sight #{parts['list']}")
  LimnexWindow.capture(artefact("screens-selected-row#{SUFFIX}.png")) if name == half
  window = LimnexWindow.rect('window')
  controls = LimnexWindow.panel_controls
  next if controls.empty?

  left = controls.map { |r| r[0] }.min - window[0]
  right = window[0] + window[2] - controls.map { |r| r[0] + r[2] }.max
  check(left >= MARGIN && right >= MARGIN, "#{name}: the panel keeps #{left} px on the left and #{right} px on the right")
  slug = name.downcase.gsub(/[^a-z0-9]+/, '-')
  LimnexWindow.capture(artefact("screens-#{slug}#{SUFFIX}.png")) if name =~ /Umbrant|transition|Linear mask/
end

# The picker, with the pointer at the screen's foot.
picture = rows.find { |name| name == 'Image from file' }
LimnexWindow.select(picture)
settle(picture)
LimnexWindow.pointer(screen[0] + 20, screen[1] + screen[3] - 4)
picker = nil
LimnexWindow.answer_dialog do |title|
  proc do
    picker = [title, LimnexDialog.part('dialog')[:whole], LimnexDialog.part('button')[:whole]]
    # The thumbnails show: the upper part of the list has many more colours than its captions' greys (about
    # 120 without them, 400 with them).
    top = picker[1].dup.tap { |r| r[3] = r[3] / 3 }
    picker << LimnexWindow.pixels(top).uniq.size
    check(LimnexDialog.capture(artefact("screens-picker#{SUFFIX}.png")), 'the capture of the picker')
    LimnexDialog.press('Cancel')
  end
end
check(LimnexWindow.press_panel('File name', '>'), 'the picture button is enabled')
no_failures('the picker')
check(picker, 'the picker did not open')
check_equal('Default Images', picker[0], "the picker's title")
check(inside?(picker[1], screen), "the picker #{picker[1]} leaves the screen #{screen}")
check(inside?(picker[2], screen), "the picker's Cancel button #{picker[2]} leaves the screen #{screen}")
check(picker[3] > 250, "the picker shows no thumbnails: #{picker[3]} colours")

# The animation dialog with the long scene name first, opened with the focus on its first field.
animation = nil
LimnexWindow.answer_dialog do
  proc do
    animation = { dialog: LimnexDialog.part('dialog')[:whole], start: LimnexDialog.list('Start scene'),
                  end: LimnexDialog.list('End scene'), focus: LimnexWindow.focus }
    check(LimnexDialog.capture(artefact("screens-animation#{SUFFIX}.png")), 'the capture of the animation dialog')
    LimnexDialog.press('Cancel')
  end
end
check(LimnexWindow.press('Create animation'), 'Create animation is enabled')
no_failures('the animation dialog')
check(animation, 'the animation dialog did not open')
check(inside?(animation[:dialog], screen), "the animation dialog #{animation[:dialog]} leaves the screen #{screen}")
check_equal('wxComboBox', animation[:focus]&.first, "the animation dialog's focus is on its first field")
start = animation[:start]
check(start[:shown].end_with?('…') && start[:shown].length < LONG.length && LONG.start_with?(start[:shown].chomp('…')),
      "the start scene shows #{start[:shown].inspect}")
check_equal(LONG, start[:tip], "the start scene's tooltip")
pages = Sketchup.active_model.pages
names = (0...pages.count).map { |i| pages[i].name }
check_equal(names[1..], start[:items][1..], 'the short scene names are whole')
check_equal(names.last, animation[:end][:shown], 'the end scene')
# The batch dialog too opens inside the screen with the focus on its first field.
batch = nil
LimnexWindow.answer_dialog do
  proc do
    batch = [LimnexDialog.part('dialog')[:whole], LimnexWindow.focus]
    LimnexDialog.press('Cancel')
  end
end
check(LimnexWindow.press('Batch render'), 'Batch render is enabled')
no_failures('the batch dialog')
check(batch && inside?(batch[0], screen), "the batch dialog #{batch&.first} leaves the screen #{screen}")
check_equal('wxChoice', batch[1]&.first, "the batch dialog's focus is on its first field")
puts "screens: picker #{picker[1]}, animation dialog #{animation[:dialog]} on #{screen}"
puts 'screens ok'
