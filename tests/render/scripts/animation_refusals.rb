# An animation that cannot start says why and stays idle.
require_relative 'render_helpers'

model = prepare_model
dir = Dir.mktmpdir
base = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
         'animation_file_name' => File.join(dir, 'a.mp4'), 'animation_bitrate' => 0 }
[[{ 'animation_start_scene' => -1, 'animation_end_scene' => -1 }, 'Error: Please select a start scene.'],
 [{ 'animation_start_scene' => 4 }, 'Error: Please select a start scene.'],
 [{ 'animation_end_scene' => -1 }, 'Error: Please select an end scene.'],
 [{ 'animation_end_scene' => 4 }, 'Error: Please select an end scene.'],
 [{ 'animation_end_scene' => 0 }, 'Error: Start scene must be before end scene.'],
 [{ 'animation_start_scene' => 2, 'animation_end_scene' => 1 }, 'Error: Start scene must be before end scene.'],
 [{ 'animation_file_name' => File.join(dir, 'a.unknownext') },
  "Error: Unable to encode video.\n#{File.join(dir, 'a.unknownext')}: no video format for the file name: Invalid argument"],
 [{ 'animation_file_name' => File.join(dir, 'missing', 'a.mp4') },
  "Error: Unable to encode video.\n#{File.join(dir, 'missing', 'a.mp4')}: cannot create a temporary file beside " \
  "#{File.join(dir, 'missing', 'a.mp4')}: No such file or directory"]].each do |change, message|
  check(!LimnexRenderTest.render(:animation, base.merge(change), 320, 240), change.inspect)
  check_equal([message], LimnexRenderTest.dialogs, change.inspect)
end
check_equal([], Dir.children(dir), 'nothing written')

# Scene times that add up to nothing, and a length that cannot be rendered, are refused with what to change.
model.pages.each do |p|
  p.delay_time = 0.0
  p.transition_time = 0.0
end
check(!LimnexRenderTest.render(:animation, base, 320, 240), 'no time')
check_equal(['Error: The animation lasts no time. Please give at least one scene in the animation a delay or a ' \
             'transition time greater than zero.'], LimnexRenderTest.dialogs, 'scene times of zero')
model.pages[2].transition_time = 1e9
check(!LimnexRenderTest.render(:animation, base, 320, 240), 'too long')
check_equal(['Error: The animation is too long to render: 1000000000 s at 25 fps would take more than 10000000 frames.'],
            LimnexRenderTest.dialogs, 'a length that cannot be rendered')
check_equal([], Dir.children(dir), 'nothing written for them')

model.pages.each { |p| p.include_in_animation = false }
check(!LimnexRenderTest.render(:animation, base, 320, 240), 'no animated scene')
check_equal(['Error: There are no scenes in animation. Please make sure to have at least one with "include in animation" option on.'],
            LimnexRenderTest.dialogs, 'no scene in the animation')
puts 'animation_refusals ok'
