# A render-API request or stop made while the user's batch or animation runs is refused with its reason in
# the log; the user's run goes on to its end and writes every image. Once the run is over a request is
# served again.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
view = model.active_view
size = [view.vpwidth, view.vpheight]
check(LimnexEx.initAPI('tests', nil), 'initAPI')
out = Dir.mktmpdir
calls = []
callback = proc { |p, _| calls << p; true }

# Asks for a render twice: as soon as the run started, and once it wrote its first image.
def refused_during(kind, out, size, callback, written)
  [0, 1].each do |images|
    check(Hostsim.run_until(60) { written.call.size >= images }, "no image of the #{kind} yet")
    check(LimnexRenderTest.state(kind) != 0, "the #{kind} ended before the request")
    file = File.join(out, "#{kind}-#{images}.png")
    check_equal(false, LimnexEx.renderFrameStart(file, { 'resolution' => size }, callback, nil),
                "a request during the #{kind}")
    check(extension_log.include?("Render request refused: #{kind == :batch ? 'a batch' : 'an animation'} render is running"),
          "the reason in the log: #{extension_log}")
    # A stop is refused as well: the user's run goes on.
    check_equal(false, LimnexEx.renderFrameStop(nil), "a stop during the #{kind}")
    check(extension_log.include?("Render stop refused: #{kind == :batch ? 'a batch' : 'an animation'} render is running"),
          "the stop's reason in the log: #{extension_log}")
  end
end

folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1, 2, 3], 'batch_image_type' => 2 }, *size),
      'the batch starts')
refused_during(:batch, out, size, callback, -> { Dir.exist?(folder) ? Dir.children(folder) : [] })
finish(:batch)
check_equal(4, Dir.children(folder).size, "every scene's image: #{Dir.children(folder)}")
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'no message: the batch ended as usual')

frames = File.join(out, 'walk.mp4_images')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => File.join(out, 'walk.mp4'), 'animation_bitrate' => 1 }
check(LimnexRenderTest.render(:animation, params, *size), 'the animation starts')
refused_during(:animation, out, size, callback, -> { Dir.exist?(frames) ? Dir.children(frames) : [] })
finish(:animation)
check_equal(51, Dir.children(frames).size, 'every frame of the animation')
check_equal([], LimnexRenderTest.dialogs, 'no message: the animation ended as usual')

check_equal([], calls, 'a refused request is never called back')
check_equal(%w[walk.mp4_images], Dir.children(out), 'no file of a refused request')
check_equal([], LimnexEx.class_variable_get(:@@BatchCallbacks), 'nothing registered')

# With the runs over, a request is served.
check_equal(true, LimnexEx.renderFrameStart(File.join(out, 'after.png'), { 'resolution' => size }, callback, nil),
            'a request after the runs')
check(Hostsim.run_until(20) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the request: #{calls}")
check_equal(1.0, calls.last, 'the request after the runs')
check_equal(size, Hostsim::Native.read_png(File.join(out, 'after.png'))[0, 2], 'its image')
puts 'render_api_during_runs ok'
