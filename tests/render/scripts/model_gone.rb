# Another model opened or made during a batch or an animation ends that run as a failure that names what
# was not made and why: the batch lists its scenes not rendered, the animation shows its error and keeps
# an older video; a render request cut so says so too. A model closed during its batch ends the batch with
# a line in the log and the same list. Nothing is opened, and the status bar keeps no progress of it.
require_relative 'render_helpers'

HOUSE = Sketchup.active_model.path

# The house with the sketch stack as the active model, whatever is open now.
def sketch_model
  Sketchup.open_file(HOUSE) unless Sketchup.active_model && Sketchup.active_model.path == HOUSE
  prepare_model(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2')))
end

# The messages shown from now until one came, within a bound.
def messages
  got = []
  Hostsim.run_until(10) { (got += LimnexRenderTest.dialogs).any? { |d| d.start_with?('Error') } }
  got
end

def batch_cut(reason)
  model = sketch_model
  folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
  FileUtils.rm_rf(folder)
  check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2, 3], 'batch_image_type' => 2 }, 320, 240), "batch: #{LimnexRenderTest.dialogs}")
  check(Hostsim.run_until(60) { LimnexRenderTest.state(:batch) == 3 && File.exist?(File.join(folder, 'Front.png')) },
        'the second scene never rendered')
  yield model
  names = [model.pages[2].name, model.pages[3].name]
  check_equal(["Error: These scenes could not be rendered:\n" + names.map { |n| "\"#{n}\": #{reason}" }.join("\n")],
              messages, "the batch names what #{reason} left out")
  check(!Sketchup.hostsim_status_text.start_with?('Processing'), "no progress left: #{Sketchup.hostsim_status_text}")
  check(extension_log.include?("The batch or animation render ended: #{reason}\n"), 'the log says why')
end

batch_cut('another model was opened') { Sketchup.file_new }
batch_cut('another model was opened') { Sketchup.open_file(File.join(ENV.fetch('LIMNEX_EXAMPLES'), 'still-life.json')) }
batch_cut('the model was closed', &:close)

model = animation_scenes(sketch_model)
dir, video, older, params = over_older_video
check(LimnexRenderTest.render(:animation, params, 320, 240), 'animation')
LimnexRenderTest.dialogs
check(Hostsim.run_until(60) { LimnexRenderTest.state(:animation) == 3 && LimnexRenderTest.progress_window(:animation)[1] >= 100 },
      'no frames')
Sketchup.file_new
check_equal(["Error: An error occurred generating animation. Operation aborted.\nanother model was opened"], messages,
            'the animation says why it stopped')
check_equal(older, File.binread(video), 'the older video is byte-identical')
check_equal(['walk.mp4'], Dir.children(dir), 'no cut video beside it')

sketch_model
check(LimnexEx.initAPI('tests', nil), 'initAPI')
calls = []
file = File.join(dir, 'request.png')
check(LimnexEx.renderFrameStart(file, { 'resolution' => [320, 240] }, proc { |p, _| calls << p; true }, nil), 'request')
Sketchup.file_new
check(Hostsim.run_until(10) { calls.last == -1.0 }, "the request ends: #{calls}")
check(extension_log.include?("Render request failed: another model was opened\n"), 'the request says why')
ticks(5)
check_equal([], opened, 'nothing opened')

# The host quitting with a request going: its model is closed, not left for another.
sketch_model
calls = []
check(LimnexEx.renderFrameStart(file, { 'resolution' => [320, 240] }, proc { |p, _| calls << p; true }, nil), 'request')
Sketchup.quit
check_equal(-1.0, calls.last, 'the request ends as the host quits')
check(extension_log.include?("Render request failed: the model was closed\n"), "the request says why: #{extension_log}")
puts 'model_gone ok'
