# Another model made active while a dialog of the window or of a renderer waits for the user: the model
# object that the dialog belongs to, with its window and renderers, stays while the host's timer goes on under
# the dialog; the user's answer is carried out, and then the other model takes over as it would have at once
# (the preset picked is there on coming back; the batch ends saying another model was opened).
require_relative 'window_helpers'

first = Sketchup.active_model
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'applyEffect shows the window')
wait_for('the window is idle', 60) { LimnexWindow.enabled_tools.include?('Update') }

# Inside a dialog: another model made, and the timer left to tick under the dialog.
second = nil
switch_under = lambda do |dialog|
  Sketchup.file_new
  second = Sketchup.active_model
  ticks(5)
  check_equal([first], LimnexEx.observed_models, "the model object of the #{dialog} stays")
end

LimnexWindow.answer_dialog do
  proc do
    switch_under.call('preset list')
    LimnexDialog.click('Watercolour')
  end
end
check(LimnexWindow.press_button('Change preset'), 'the preset button')
no_failures('the preset list')
check(Hostsim.run_until(5) { LimnexEx.observed_models == [second] }, 'the other model takes over after the dialog')

Sketchup.hostsim_activate(first)
check(Hostsim.run_until(5) { LimnexEx.observed_models == [first] }, 'back to the first model')
wait_for('the pick is kept', 30) do
  LimnexWindow.button_label('Change preset') == 'Change preset (Current: Watercolour)'
end

# The batch's question about a folder that is not empty.
wait_for('the window is idle', 60) { LimnexWindow.enabled_tools.include?('Batch render') }
queue_batch_into_used_folder(first)
LimnexWindow.answer_dialog do
  proc do
    switch_under.call("renderer's question")
    LimnexDialog.press('Yes')
  end
end
ended = nil
LimnexWindow.answer_dialog do
  proc do
    ended = LimnexDialog.message
    LimnexDialog.press('OK')
  end
end
check(LimnexWindow.press('Batch render'), 'Batch render is enabled')
wait_for('the end of the batch', 30) { ended }
no_failures('the batch')
check_equal("These scenes could not be rendered:\n\"Front\": another model was opened", ended, 'the batch says why')
check_equal([second], LimnexEx.observed_models, 'the other model took over')
puts 'model_switch ok'
