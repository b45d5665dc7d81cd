# The preset list under the preset button is as tall as its rows: every preset shows whole, with no empty
# room under the last one, and the dialog lies inside the screen. Run at the toolkit's scale 1 and 2.
require_relative 'window_helpers'

scale = ENV.fetch('GDK_SCALE')
presets = Dir[File.join(ENV.fetch('LIMNEX_EXTENSION_DIR'), 'presets', '*.lmx')].map { |f| File.basename(f, '.lmx') }.sort
check(presets.size >= 5, "the installed presets #{presets}")
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'applyEffect shows the window')
# The preset button waits for the first run of the stack to end.
wait_for('the window is idle', 60) { LimnexWindow.enabled_tools.include?('Update') }
settle

LimnexWindow.answer_dialog do
  proc do
    check(LimnexDialog.capture(artefact("preset-dialog-scale-#{scale}.png")), 'the screenshot')
    screen = LimnexDialog.screen
    dialog = LimnexDialog.part('dialog')[:whole]
    check(inside?(dialog, screen), "the dialog #{dialog} leaves the screen #{screen}")
    list = LimnexDialog.part('panel')[:visible]
    rows = presets.map { |name| LimnexDialog.part(name, 1) }
    rows.zip(presets).each do |row, name|
      check_equal(row[:whole], row[:visible], "the part of the row of #{name} in sight of the list #{list}")
    end
    empty = list[1] + list[3] - rows.map { |r| r[:whole][1] + r[:whole][3] }.max
    check(empty.between?(0, 2), "#{empty} px of the list #{list} are empty under its last row")
    LimnexDialog.press('Cancel')
  end
end
check(LimnexWindow.press_button('Change preset'), 'the preset button')
no_failures('the preset dialog')
puts 'preset-dialog ok'
