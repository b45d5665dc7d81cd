# Another extension's render requests while a dialog of ours waits for the user (the welcome window, the
# preset list, an image layer's Browse dialog, the colour chooser, the batch's question about a folder that
# is not empty): each is refused with the reason in the log, the dialog stays up, nothing under it is rebuilt,
# and what the user picks or answers is carried out. Once the dialogs are gone, a request is served again.
require_relative 'window_helpers'
require_relative '../../render/scripts/render_helpers'

model = Sketchup.active_model
view = model.active_view
check(LimnexEx.initAPI('tests', nil), 'initAPI')
out = Dir.mktmpdir
size = [320, 320 * view.vpheight / view.vpwidth]
calls = []
request = lambda do |name|
  LimnexEx.renderFrameStart(File.join(out, name), { 'resolution' => size }, proc { |p, _| calls << p; true }, nil)
end
refusals = -> { extension_log.scan('Render request refused: a Limnex dialog is open').size }
tool = -> { model.tools.active_tool }

# The welcome window, shown as the tool first comes up: a request while the user reads it.
LimnexWindow.answer_dialog do
  proc do
    check_equal(false, request.call('welcome.png'), 'a request while the welcome window is open')
    check_equal(nil, tool.call, 'the refused request selected no tool')
    LimnexDialog.press('OK')
  end
end
run_done('the default preset', 120) { LimnexEx.applyEffect }
no_failures('the welcome window')
check_equal(1, refusals.call, "the reason in the log: #{extension_log}")
check(tool.call, 'the tool is on once the welcome window is closed')

# The preset list: a request while it is on the screen, then the user's pick.
LimnexWindow.answer_dialog do
  proc do
    check_equal(false, request.call('preset.png'), 'a request while the preset list is open')
    check_equal(2, refusals.call, "the reason in the log: #{extension_log}")
    LimnexDialog.click('Watercolour')
  end
end
run_done('the picked preset') { check(LimnexWindow.press_button('Change preset'), 'the preset button') }
no_failures('the preset list')
check_equal('Change preset (Current: Watercolour)', LimnexWindow.button_label('Change preset'), 'the pick is taken')

# Adds an effect of the family and type after the selection and shows its settings, which have a caption
# of this label; the new row, once the run it causes has ended (an image layer without its picture fails).
def add_effect(family, type, label)
  before = LimnexWindow.rows
  Sketchup.status_text = ''
  check(Hostsim.run_until(5) { LimnexWindow.enabled_tools.include?('Add effect') }, 'Add effect is enabled')
  LimnexWindow.answer_effect(family, type)
  check(LimnexWindow.press('Add effect'), 'Add effect is enabled')
  check(Hostsim.run_until(10) { LimnexWindow.rows.size > before.size }, "no #{type} row")
  row = (LimnexWindow.rows - before).first
  LimnexWindow.select(row)
  check(Hostsim.run_until(5) { LimnexWindow.captions.any? { |c| c[0] == label } }, "the settings of #{type}")
  ended = Hostsim.run_until(30) { Sketchup.hostsim_status_text.then { |t| t == 'Done' || t.start_with?('Error') } }
  check(ended, "the run after adding #{type}: #{Sketchup.hostsim_status_text.inspect}")
  row
end

# An image layer's "File name" Browse dialog: a request while the user looks for the picture, then the pick
# lands in the field the dialog belongs to.
picture = ENV.fetch('LIMNEX_PICTURE')
add_effect('Images', 'Image from file', 'File name')
LimnexWindow.answer_dialog do
  proc do
    check_equal(false, request.call('browse.png'), 'a request while the Browse dialog is open')
    LimnexDialog.path = picture
    check(Hostsim.run_until(10) { LimnexDialog.path == picture }, "the dialog's pick: #{LimnexDialog.path}")
    LimnexDialog.press('Open')
  end
end
check(LimnexWindow.press_beside('File name', 1), 'the Browse button')
check(Hostsim.run_until(10) { LimnexWindow.field('File name') == picture },
      "the pick is in the field: #{LimnexWindow.field('File name').inspect}")
no_failures('the Browse dialog')
check_equal(3, refusals.call, "the reason in the log: #{extension_log}")

# A colour layer's chooser: a request while the user picks a colour leaves the chooser and its swatch alone;
# it closes as the user clicks elsewhere.
add_effect('Images', 'Color', 'Color')
check(LimnexWindow.click_beside('Color'), 'the swatch')
check(Hostsim.run_until(5) { LimnexWindow.windows == [''] }, "the chooser: #{LimnexWindow.windows}")
controls = LimnexWindow.panel_controls
check_equal(false, request.call('colour.png'), 'a request while the colour chooser is open')
check_equal(4, refusals.call, "the reason in the log: #{extension_log}")
Hostsim.run_until(1) { LimnexWindow.windows != [''] }
check_equal([''], LimnexWindow.windows, 'the chooser is still open')
check_equal(controls, LimnexWindow.panel_controls, 'the panel under the chooser is as it was')
check_equal(1, LimnexWindow.deactivate(''), 'the click elsewhere')
check_equal([], LimnexWindow.windows, 'the chooser closed')

# The batch into a folder that holds an older picture: a request while the question is up, then Yes.
folder = queue_batch_into_used_folder(model)
question = nil
LimnexWindow.answer_dialog do
  proc do
    question = LimnexDialog.message
    check_equal(false, request.call('question.png'), 'a request while the question is on the screen')
    LimnexDialog.press('Yes')
  end
end
check(LimnexWindow.press('Batch render'), 'Batch render is enabled')
no_failures('the batch')
check_equal('Output path already exists and is not empty. Do you want to overwrite its contents?', question,
            'the question')
check_equal(5, refusals.call, "the reason in the log: #{extension_log}")
check(Hostsim.run_until(120) { opened.include?(folder) }, "the batch did not end: #{opened}")
check_equal(%w[Front.png older.png], Dir.children(folder).sort, 'the batch wrote its picture')
check_equal(view.vpwidth, Hostsim::Native.read_png(File.join(folder, 'Front.png'))[0], 'the picture of the batch')
check_equal([], calls, 'a refused request is never called back')
check_equal([], Dir.children(out), 'no file of a refused request')

check_equal(true, request.call('after.png'), 'a request with no dialog open')
check(Hostsim.run_until(60) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the request: #{calls}")
check_equal(1.0, calls.last, 'the request after the dialogs')

# The print-size run, 2400 pixels across as set in the resolution dialog: a request and a stop as it starts
# and while it runs are refused, and so are they while Save image asks for its file; the picture saved has
# the size the user asked for.
print_size = "the window's print-size run is running"
served = calls.size
LimnexWindow.answer_dialog do
  proc do
    LimnexDialog.check('Use viewport', false)
    LimnexDialog.type('Width', '2400')
    LimnexDialog.press('OK')
  end
end
# The live view runs again after the request first.
check(Hostsim.run_until(60) { LimnexWindow.enabled_tools.include?('Change resolution') }, 'the live view ran again')
check(LimnexWindow.press('Change resolution'), 'the resolution tool')
no_failures('the resolution')
check_equal(false, request.call('print-size.png'), 'a request as the print-size run starts')
check(Hostsim.run_until(60) { Sketchup.hostsim_status_text.start_with?('Processing') },
      "the print-size run: #{Sketchup.hostsim_status_text.inspect}")
check_equal(false, LimnexEx.renderFrameStop(nil), 'a stop during the print-size run')
check_equal(false, request.call('print-size.png'), 'a request during the print-size run')
check_equal(2, extension_log.scan("Render request refused: #{print_size}").size, "the reason: #{extension_log}")
check_equal(1, extension_log.scan("Render stop refused: #{print_size}").size, "the stop's reason: #{extension_log}")
check(Hostsim.run_until(120) { Sketchup.hostsim_status_text == 'Done' },
      "the print-size run goes on to its end: #{Sketchup.hostsim_status_text.inspect}")
saved = File.join(Dir.mktmpdir, 'print-size.png')
LimnexWindow.answer_dialog do
  proc do
    check_equal(false, request.call('saving.png'), 'a request while Save image asks for the file')
    check_equal(false, LimnexEx.renderFrameStop(nil), 'a stop while Save image asks for the file')
    LimnexDialog.path = saved
    LimnexDialog.press('Save')
  end
end
check(Hostsim.run_until(5) { LimnexWindow.enabled_tools.include?('Save image') }, 'Save image is enabled')
check(LimnexWindow.press('Save image'), 'Save image is enabled')
no_failures('Save image')
check_equal([2400, 1800], Hostsim::Native.read_png(saved)[0, 2], 'the saved picture has the asked size')
check_equal('Done', Sketchup.hostsim_status_text, 'the status bar after Save image')
check_equal(served, calls.size, 'no refused request was called back')
puts 'window_requests ok'
