# On a small screen the mouse wheel scrolls the parameter panel and the effects list wherever the pointer is
# over them (captions, fields, sliders, check boxes, choices, the background, the rows' names and icons, the
# themed bars), by the toolkit's step, with the themed bar following; it changes no setting, and a panel
# that fits does not move. Each place is turned both as a wheel the X server reports as buttons 4 and 5 and
# as a smooth-scrolling wheel.
require_relative 'window_helpers'
require 'tmpdir'

# Three units of the areas' scroll rate of 5 pixels per notch, the toolkit's own step.
STEP = 15
NOTCHES = 2

def middle(rect)
  [rect[0] + rect[2] / 2, rect[1] + rect[3] / 2]
end

# The stack as the model keeps it once saved: every parameter of every layer.
def stored_stack(model)
  model.save(File.join(Dir.mktmpdir, 'wheel.json'))
  dictionary = model.attribute_dictionary('Limnex')
  check(dictionary, 'the model keeps no stack')
  dictionary.keys.sort.to_h { |key| [key, dictionary[key]] }
end

# Turns the wheel down and back up over the point; the area scrolls by the step each way and its bar's thumb
# moves with it, while the other area stays where it is.
def wheel_scrolls(what, part, other, point, smooth)
  kind = smooth ? 'a smooth wheel' : 'the wheel'
  start = LimnexWindow.scroll_state(part)
  still = LimnexWindow.scroll_state(other)['view']
  check(start['thumb'], "#{what}: the bar of #{part} shows no thumb: #{start.inspect}")
  LimnexWindow.wheel(*point, NOTCHES, smooth)
  down = LimnexWindow.scroll_state(part)
  check_equal(start['view'] + NOTCHES * STEP, down['view'], "#{what}: the view of #{part} after #{kind} down")
  check(down['thumb'] && down['thumb'][0] > start['thumb'][0],
        "#{what}: the thumb of #{part} after #{kind} down: #{start['thumb'].inspect} -> #{down['thumb'].inspect}")
  LimnexWindow.wheel(*point, -NOTCHES, smooth)
  up = LimnexWindow.scroll_state(part)
  check_equal(start['view'], up['view'], "#{what}: the view of #{part} after #{kind} up")
  check_equal(start['thumb'], up['thumb'], "#{what}: the thumb of #{part} after #{kind} up")
  check_equal(still, LimnexWindow.scroll_state(other)['view'], "#{what}: the view of #{other} after #{kind}")
end

model = open_with_stack(stack_bytes)
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'applyEffect shows the window')
check_equal([0, 0, 1024, 700], LimnexWindow.rect('screen'), 'the work area of the small screen')
LimnexWindow.select('Umbrant')
settle
stored = stored_stack(model)
check(LimnexWindow.capture_screen(artefact('wheel-before.png')), 'the screenshot before the wheel')

panel = LimnexWindow.rect('panel')
visible = LimnexWindow.panel_rect('Visible')
name = LimnexWindow.field_rect('Name')
row = LimnexWindow.row_rects(LimnexWindow.rows[1])
panel_places = {
  'the caption Gain' => middle(LimnexWindow.panel_rect('Gain')),
  'the Gain field' => middle(LimnexWindow.field_rect('Gain')),
  'the right end of the Name field' => [name[0] + name[2] - 12, name[1] + name[3] / 2],
  'the Opacity slider' => middle(LimnexWindow.panel_rect('Opacity', 'slider')),
  'the Visible check box' => middle(LimnexWindow.panel_rect('Visible', 'check')),
  'the Blend mode choice' => middle(LimnexWindow.panel_rect('Blend mode', 'panel')),
  'the background right of Visible' => [(visible[0] + visible[2] + panel[0] + panel[2]) / 2, middle(visible)[1]],
  "the panel's bar" => middle(LimnexWindow.scroll_state('panel')['bar'])
}
list_places = {
  "a row's name" => middle(row['name']),
  "a row's icon" => middle(row['icon']),
  "the list's bar" => middle(LimnexWindow.scroll_state('effectsList')['bar'])
}
[false, true].each do |smooth|
  panel_places.each { |what, point| wheel_scrolls(what, 'panel', 'effectsList', point, smooth) }
  list_places.each { |what, point| wheel_scrolls(what, 'effectsList', 'panel', point, smooth) }
end

# Scrolled by the wheel over a field and over a row, as the screenshot shows it.
LimnexWindow.wheel(*middle(LimnexWindow.field_rect('Gain')), 4)
LimnexWindow.wheel(*middle(row['name']), 4)
check_equal(4 * STEP, LimnexWindow.scroll_state('panel')['view'], 'the view of the panel wheeled down')
check_equal(4 * STEP, LimnexWindow.scroll_state('effectsList')['view'], 'the view of the list wheeled down')
check(LimnexWindow.capture_screen(artefact('wheel-after.png')), 'the screenshot after the wheel')
check_equal(stored, stored_stack(model), 'the stored stack after the wheel over the settings')

# A panel that fits has no thumb, and the wheel over it moves neither it nor the list.
LimnexWindow.select('Invert')
settle
fits = LimnexWindow.scroll_state('panel')
check(fits['thumb'].nil?, "the panel that fits shows a thumb: #{fits.inspect}")
list = LimnexWindow.scroll_state('effectsList')['view']
[false, true].each do |smooth|
  LimnexWindow.wheel(*middle(LimnexWindow.rect('panel')), NOTCHES, smooth)
  check_equal(0, LimnexWindow.scroll_state('panel')['view'], "the view of the panel that fits (smooth #{smooth})")
  check_equal(list, LimnexWindow.scroll_state('effectsList')['view'], "the list's view over the panel that fits")
end
puts 'wheel ok'
