# A video that cannot be encoded for want of memory says so, with its size, instead of the encoder
# library's "Generic error in an external library"; nothing is left at its name.
require_relative 'render_helpers'

animation_scenes(prepare_model)
out = Dir.mktmpdir
video = File.join(out, 'walk.mp4')

# The address space the process holds now and a little more, as on a machine that has run out of memory.
def limited
  soft, hard = Process.getrlimit(:AS)
  used = File.read('/proc/self/status')[/VmSize:\s+(\d+)/, 1].to_i * 1024
  Process.setrlimit(:AS, used + 300 * 1024 * 1024, hard)
  yield
ensure
  Process.setrlimit(:AS, soft, hard)
end

LimnexRenderTest.stack_parameters = { 'resolution_use_viewport' => false, 'resolution_x' => 3840, 'resolution_y' => 2160 }
LimnexRenderTest.dialogs
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => video, 'animation_bitrate' => 0 }
limited { check(!LimnexRenderTest.render(:animation, params, 3840, 2160), 'the animation does not start') }
check_equal(["Error: Unable to encode video.\n#{video}: not enough memory to encode a video of 3840x2160"],
            LimnexRenderTest.dialogs, 'memory is named with the size')
check_equal([], Dir.children(out), 'nothing at the name')
puts 'video_memory ok'
