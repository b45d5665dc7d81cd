# Another extension's render requests while the window or a renderer waits for the user's answer (the preset
# list, the batch's question about a folder that is not empty): each is refused with the reason in the log,
# the dialog stays up, and what the user picks or answers is carried out. Once the dialogs are gone, a request
# is served again.
require_relative 'window_helpers'
require_relative '../../render/scripts/render_helpers'

model = Sketchup.active_model
view = model.active_view
run_done('the default preset', 120) { LimnexEx.applyEffect }
check(LimnexEx.initAPI('tests', nil), 'initAPI')
out = Dir.mktmpdir
size = [320, 320 * view.vpheight / view.vpwidth]
calls = []
request = lambda do |name|
  LimnexEx.renderFrameStart(File.join(out, name), { 'resolution' => size }, proc { |p, _| calls << p; true }, nil)
end
refusals = -> { extension_log.scan('Render request refused: a dialog of the Limnex window is open').size }

# The preset list: a request while it is on the screen, then the user's pick.
LimnexWindow.answer_dialog do
  proc do
    check_equal(false, request.call('preset.png'), 'a request while the preset list is open')
    check_equal(1, refusals.call, "the reason in the log: #{extension_log}")
    LimnexDialog.click('Watercolour')
  end
end
run_done('the picked preset') { check(LimnexWindow.press_button('Change preset'), 'the preset button') }
no_failures('the preset list')
check_equal('Change preset (Current: Watercolour)', LimnexWindow.button_label('Change preset'), 'the pick is taken')

# The batch into a folder that holds an older picture: a request while the question is up, then Yes.
model.pages.each do |page|
  page.transition_time = 0.24
  page.delay_time = 0.0
end
folder = File.join(user_folder, 'renderings', 'house')
FileUtils.mkdir_p(folder)
File.write(File.join(folder, 'older.png'), 'older')
LimnexWindow.answer_dialog do
  proc do
    LimnexDialog.select_rows(%w[Front])
    LimnexDialog.choose('Image type', 'PNG (.png)')
    LimnexDialog.press('Start')
  end
end
LimnexWindow.answer_dialog { :ok }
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
check_equal(2, refusals.call, "the reason in the log: #{extension_log}")
check(Hostsim.run_until(120) { opened.include?(folder) }, "the batch did not end: #{opened}")
check_equal(%w[Front.png older.png], Dir.children(folder).sort, 'the batch wrote its picture')
check_equal(view.vpwidth, Hostsim::Native.read_png(File.join(folder, 'Front.png'))[0], 'the picture of the batch')
check_equal([], calls, 'a refused request is never called back')
check_equal([], Dir.children(out), 'no file of a refused request')

check_equal(true, request.call('after.png'), 'a request with no dialog open')
check(Hostsim.run_until(60) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the request: #{calls}")
check_equal(1.0, calls.last, 'the request after the dialogs')
puts 'window_requests ok'
