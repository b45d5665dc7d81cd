# While a batch or an animation runs the view is the run's: a scene tab the user clicks meanwhile is replaced
# by the run's own scene at the next step, and every file is what an undisturbed run writes; so is a scene
# that keeps no camera of its own, which leaves the view where it was.
require_relative 'render_helpers'

model = animation_scenes(prepare_model(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2'))))
pages = model.pages
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
batch = { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }
view = model.active_view

def files(folder) = Dir.children(folder).sort.to_h { |n| [n, File.binread(File.join(folder, n))] }

# The run the block starts, with the user clicking the tab of a scene it is not rendering while its processor
# is at work and ready holds: it ends saying nothing, and the files in the folder are the undisturbed run's.
def disturbed_run(kind, what, page, folder, undisturbed, ready)
  check(yield, what)
  LimnexRenderTest.dialogs
  check(Hostsim.run_until(60) { LimnexRenderTest.state(kind) == 3 && LimnexRenderTest.processor_state == 2 && ready.call },
        "#{what}: the #{kind} never rendered")
  Sketchup.active_model.pages.selected_page = page
  finish(kind, 20)
  check_equal([], LimnexRenderTest.dialogs - ['folder: Select a directory'], "#{what}: no message")
  check(files(folder) == undisturbed,
        "#{what}: every file as the undisturbed run wrote it: #{files(folder).reject { |k, v| undisturbed[k] == v }.keys}")
end

# Each batch starts where the one before left the view, so the first one only sets the scene.
2.times do
  FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
  check(LimnexRenderTest.render(:batch, batch, 320, 240), 'batch')
  finish(:batch)
end
undisturbed = files(folder)
check_equal(%w[Detail.png Front.png Top.png], undisturbed.keys, 'the undisturbed batch')
front_written = -> { File.exist?(File.join(folder, 'Front.png')) }
FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
disturbed_run(:batch, 'the batch', pages[1], folder, undisturbed, front_written) do
  LimnexRenderTest.render(:batch, batch, 320, 240)
end
check_equal(3, wait_opened(3).size, 'the folder opens')

# A scene saved without its camera changes the scene and style but not the view, and the host says nothing of
# the view: the run still takes its own scene back.
pages[1].use_camera = false
FileUtils.rm_rf(Dir.glob(File.join(folder, '*')))
disturbed_run(:batch, 'the batch and a scene without its camera', pages[1], folder, undisturbed, front_written) do
  LimnexRenderTest.render(:batch, batch, 320, 240)
end
pages[1].use_camera = true

dir = Dir.mktmpdir
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 3,
           'animation_file_name' => File.join(dir, 'walk.mp4'), 'animation_bitrate' => 1 }
frames = File.join(dir, 'walk.mp4_images')
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'animation')
finish(:animation)
undisturbed = files(frames)
check_equal(7, undisturbed.size, 'the undisturbed frames')

third_written = -> { File.exist?(File.join(frames, 'image000003.png')) }
disturbed_run(:animation, 'the animation', pages[3], frames, undisturbed, third_written) do
  LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight)
end
pages[1].use_camera = false
disturbed_run(:animation, 'the animation and a scene without its camera', pages[1], frames, undisturbed,
              third_written) do
  LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight)
end
puts 'scene_pick ok'
