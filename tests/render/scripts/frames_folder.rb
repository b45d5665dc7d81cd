# Single images into a folder the user may not write: the animation stops with the folder that could not be
# made and the system's reason, not with a frame that then found no folder.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
# Outside the private temporary folder, which another user could not even pass through.
parent = Dir.mktmpdir('limnex-frames', '/tmp')
begin
  File.chmod(0o755, parent)
  locked = File.join(parent, 'locked')
  Dir.mkdir(locked, 0o555)
  name = File.join(locked, 'walk.png')
  params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
             'animation_file_name' => name, 'animation_bitrate' => 1 }
  check(LimnexRenderTest.render(:animation, params, 160, 120), 'animation')
  LimnexRenderTest.dialogs
  # Root may write anywhere: the run goes on as another user, as the user who met the fault.
  Process::Sys.seteuid(65_534) if Process.uid.zero?
  begin
    finish(:animation)
  ensure
    Process::Sys.seteuid(0) if Process.uid.zero?
  end
  check_equal(["Error: An error occurred generating animation. Operation aborted.\n#{name}_images: " \
               'the folder for the images could not be made: Permission denied'],
              LimnexRenderTest.dialogs, 'the folder and the reason')
  check_equal([], Dir.children(locked), 'nothing written')
ensure
  FileUtils.rm_rf(parent)
end
puts 'frames_folder ok'
