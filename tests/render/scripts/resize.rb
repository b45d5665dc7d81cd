# A resize of the view during a run fails that run: a batch ends and names the scenes it could not render,
# an animation stops with the reason and leaves an older video at its name as it was. Neither opens its
# folder.
require_relative 'render_helpers'

model = animation_scenes(prepare_model(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2'))))
pages = model.pages
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
size = Hostsim.view_size
reason = 'Limnex stopped because of a resolution change'

# While the second of three scenes renders, with the first one written.
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }, 320, 240), 'batch')
LimnexRenderTest.dialogs
check(Hostsim.run_until(60) { LimnexRenderTest.state(:batch) == 3 && LimnexRenderTest.processor_state == 2 && File.exist?(File.join(folder, 'Front.png')) },
      'the second scene never rendered')
Hostsim.view_size = [size[0] - 40, size[1] - 30]
finish(:batch)
check_equal(['Front.png'], Dir.children(folder), 'only the scene rendered before the resize')
check_equal(["Error: These scenes could not be rendered:\n\"#{pages[2].name}\": #{reason}\n\"#{pages[3].name}\": #{reason}"],
            LimnexRenderTest.dialogs, 'the scenes not rendered are named')
check_equal(%w[Top.png Detail.png].map { |n| File.join(folder, n) }, LimnexRenderTest.failed_files(:batch), 'not written')
Hostsim.view_size = size
ticks(5)

# A video over an older one, which the user agreed to overwrite.
dir, video, older, params = over_older_video
view = model.active_view
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'animation')
check_equal(['Warning: Do you want to overwrite selected video file?'], LimnexRenderTest.dialogs, 'asked')
check(Hostsim.run_until(60) { LimnexRenderTest.progress_window(:animation)[1] >= 100 && LimnexRenderTest.processor_state == 2 },
      'no progress')
Hostsim.view_size = [size[0] - 40, size[1] - 30]
finish(:animation)
check_equal(["Error: An error occurred generating animation. Operation aborted.\n#{reason}"], LimnexRenderTest.dialogs,
            'the animation says why it stopped')
check_equal(older, File.binread(video), 'the older video is byte-identical')
check_equal(['walk.mp4'], Dir.children(dir), 'no cut video beside it')
ticks(5)
check_equal([], opened, 'a failed run opens nothing')
puts 'resize ok'
