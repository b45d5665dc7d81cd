# A batch that cannot start says why and stays idle; a cancel stops it at once and opens nothing.
require_relative 'render_helpers'

model = prepare_model
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
none = 'Error: Before starting batch rendering you must select one or more scenes'
[{}, { 'batch_scenes' => [] }, { 'batch_scenes' => [4, 17, -1] }, { 'batch_scenes' => 'Front' }].each do |params|
  check(!LimnexRenderTest.render(:batch, params.merge('batch_image_type' => 2), 320, 240), params.inspect)
  check_equal([none], LimnexRenderTest.dialogs, "no scenes: #{params.inspect}")
end

model.options['PageOptions']['TransitionTime'] = 0.0
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'no time')
check_equal(['Error: Before starting batch rendering you must set scene transition time greater than zero'],
            LimnexRenderTest.dialogs, 'a zero transition time')
model.options['PageOptions']['TransitionTime'] = 2.0

# Cancelling the folder dialog leaves the default folder made and nothing started.
LimnexRenderTest.answers = ['cancel']
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'cancel')
check(File.directory?(folder), 'the default folder is made before the question')
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'only the folder dialog')

# Cancel in the progress window while a scene renders: hidden on the next tick, no file, nothing opened.
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }, 320, 240), 'go')
check(Hostsim.run_until(10) { LimnexRenderTest.state(:batch) == 3 }, 'rendering')
check(LimnexRenderTest.press_cancel(:batch), 'the Cancel button')
check_equal(false, LimnexRenderTest.progress_window(:batch)[0], 'hidden at once')
finish(:batch, 2)
Hostsim.run(1.0)
check_equal([], Dir.children(folder), 'a cancelled batch writes no further file')
check_equal([], opened, 'a cancelled batch opens nothing')
puts 'batch_refusals ok'
