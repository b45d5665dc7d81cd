# A batch writes one image per selected scene into the model's renderings folder: scene names become safe,
# distinct file names; the folder opens when every image was written, and a failed save is reported.
require_relative 'render_helpers'

model = prepare_model
pages = model.pages
pages[1].name = 'Top'
pages[2].name = ''
pages[3].name = '../x' # a scene left out of the animation is still rendered
pages.add('Same')
pages.add('Same')
view = model.active_view
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')

check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1, 2, 3, 4, 5, 9], 'batch_image_type' => 2 },
                              view.vpwidth, view.vpheight), 'the batch starts')
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'the folder is asked for')
check_equal([true, 0], LimnexRenderTest.progress_window(:batch), 'the progress window shows')
finish(:batch)
names = %w[Front.png Top.png scene000002.png _x.png Same.png Same_scene000005.png]
check_equal(names.sort, Dir.children(folder).sort, 'the files of the batch')
check_equal([], Dir.glob(File.join(LimnexRenderTest.renderings_folder, '*.png')), 'nothing outside the folder')
pictures = names.map { |n| Hostsim::Native.read_png(File.join(folder, n)) }
pictures.each { |p| check_equal([view.vpwidth, view.vpheight], p[0, 2], 'an image of the view size') }
check(pictures[0][3] != pictures[1][3], 'Front and Top show different scenes')
check(pictures[3][3] != pictures[0][3], 'the scene outside the animation shows itself')
check_equal([folder], wait_opened(1), 'the folder opens once')
check_equal(false, LimnexRenderTest.progress_window(:batch)[0], 'the progress window hides')
check_equal('Saving image', LimnexRenderTest.progress_text(:batch), 'the last thing the window said')
check_equal([], LimnexRenderTest.dialogs, 'no message after a batch that wrote everything')

# Into the same folder again the user is asked first; No leaves everything as it was.
LimnexRenderTest.answers = ['', 'no']
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'refused')
check_equal(['folder: Select a directory',
             'Warning: Output path already exists and is not empty. Do you want to overwrite its contents?'],
            LimnexRenderTest.dialogs, 'the overwrite question')

# BMP, JPEG and TIFF by their types; any unknown type gives PNG. An emptied folder is not asked about.
{ 0 => %w[Front.bmp Top.bmp], 1 => %w[Front.jpg Top.jpg], 3 => %w[Front.tiff Top.tiff],
  7 => %w[Front.png Top.png] }.each do |type, expected|
  FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
  LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1], 'batch_image_type' => type }, 320, 240)
  finish(:batch)
  check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, "no question for type #{type}")
  check_equal(expected, Dir.children(folder).sort, "image type #{type}")
end
check_equal(5, wait_opened(5).size, 'each finished batch opens its folder')

# The timer tick that writes a scene's image also shows the next scene and starts its run.
FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1], 'batch_image_type' => 2 }, 320, 240)
check(Hostsim.run_until(60) { File.exist?(File.join(folder, 'Front.png')) }, 'the first image is written')
check_equal(3, LimnexRenderTest.state(:batch), 'the next scene is rendering in the tick that wrote the image')
finish(:batch)
check_equal(%w[Front.png Top.png], Dir.children(folder).sort, 'both images')
check_equal(6, wait_opened(6).size, 'the folder opens')

# A finished run hands on its picture at once, not on the extension's next periodic tick: with that tick
# held off, the batch still writes both images and ends.
FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1], 'batch_image_type' => 2 }, 320, 240)
check(Hostsim.run_until(60) { LimnexRenderTest.state(:batch) == 3 }, 'the first scene renders')
periodic = UI.hostsim_timers.values.select(&:repeat)
periodic.each { |t| t.due = Hostsim.clock + 3600 }
check(Hostsim.run_until(60) { LimnexRenderTest.state(:batch).zero? }, 'the batch ends without the periodic tick')
check_equal(%w[Front.png Top.png], Dir.children(folder).sort, 'both images without the periodic tick')
periodic.each { |t| t.due = Hostsim.clock }
check_equal(7, wait_opened(7).size, 'the folder opens')

# An image that cannot be written is named in an error and the folder does not open as if all went well.
failing = folder
FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
FileUtils.mkdir_p(File.join(failing, 'Front.png', 'in the way'))
LimnexRenderTest.answers = ['', 'yes']
LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1], 'batch_image_type' => 2 }, 320, 240)
finish(:batch)
check(File.file?(File.join(failing, 'Top.png')), 'the batch goes on after a failed image')
dialogs = LimnexRenderTest.dialogs
check(dialogs.last.start_with?("Error: These images could not be saved:\n#{File.join(failing, 'Front.png')}: ") &&
      dialogs.last.end_with?('it is not a regular file'), "the failure is reported with its reason: #{dialogs}")
check_equal([File.join(failing, 'Front.png')], LimnexRenderTest.failed_files(:batch), 'the failed file')
ticks(5)
check_equal(7, opened.size, 'the folder of a failed batch is not opened')
puts 'batch ok'
