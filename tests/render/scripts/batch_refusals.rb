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

# Cancelling the folder dialog, or choosing another folder and then refusing to overwrite it, starts
# nothing and leaves no default folder behind.
LimnexRenderTest.answers = ['cancel']
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'cancel')
check(!File.exist?(folder), 'no default folder after a cancel')
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'only the folder dialog')
full = Dir.mktmpdir
File.write(File.join(full, 'keep.txt'), 'mine')
LimnexRenderTest.answers = [full, 'no']
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'no')
check(!File.exist?(folder), 'no default folder after another folder was chosen')
LimnexRenderTest.dialogs

# A file where the folder should be, chosen or as the default, is named as such at once; nothing starts
# and the file is left alone.
file = File.join(Dir.mktmpdir, 'renders.png')
File.write(file, 'not a folder')
File.write(folder, 'not a folder either')
[[file, file], ['', folder]].each do |answer, path|
  LimnexRenderTest.answers = [answer]
  check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), path)
  check_equal(['folder: Select a directory', "Error: Invalid output path. Operation aborted\n#{path}: is a file, not a folder"],
              LimnexRenderTest.dialogs, 'the file is named at once')
  check_equal(0, LimnexRenderTest.state(:batch), 'nothing started')
end
check_equal('not a folder', File.read(file), 'the file is left alone')
File.delete(folder)

# Cancel in the progress window while a scene renders: hidden on the next tick, no file, nothing opened.
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }, 320, 240), 'go')
check(Hostsim.run_until(10) { LimnexRenderTest.state(:batch) == 3 }, 'rendering')
check(LimnexRenderTest.press_cancel(:batch), 'the Cancel button')
check_equal(false, LimnexRenderTest.progress_window(:batch)[0], 'hidden at once')
finish(:batch, 2)
ticks(10)
check_equal([], Dir.children(folder), 'a cancelled batch writes no further file')
check_equal([], opened, 'a cancelled batch opens nothing')

# Leaving the tool while a scene renders, with the window shown, cancels the batch as well: it ends at once
# though the tool is no longer the one its timer ticks, and writes or opens nothing more.
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }, 320, 240), 'again')
check(Hostsim.run_until(10) { LimnexRenderTest.state(:batch) == 3 }, 'rendering again')
model.select_tool(nil)
finish(:batch, 2)
check_equal([], Dir.children(folder), 'a batch cut by leaving the tool writes no further file')
check_equal([], opened, 'a batch cut by leaving the tool opens nothing')
LimnexEx.applyEffect
check(model.tools.active_tool, 'the tool is on again')

# A folder that cannot be made is reported, and the host's windows, disabled around the folder dialog, are
# enabled again.
# A link to nowhere: the folder can be neither listed nor made.
in_the_way = File.join(Dir.mktmpdir, 'renders')
File.symlink('nowhere', in_the_way)
LimnexRenderTest.dialogs
LimnexRenderTest.answers = [in_the_way]
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'no folder')
dialogs = LimnexRenderTest.dialogs
check_equal(['folder: Select a directory', 'Error: Invalid output path. Operation aborted'],
            dialogs.map { |d| d.lines.first.chomp }, 'the folder is reported')
check(dialogs.last.include?(in_the_way), "the reason names the path: #{dialogs.last}")
check_equal(true, LimnexRenderTest.host_window_enabled, "the host's windows are enabled again")
puts 'batch_refusals ok'
