# The scene layer blends another scene's picture and the user's scene is selected again afterwards; the
# transition layer asks for the frames' times and lays each with its opacity.
require_relative 'source_helpers'

module RecordFrameTimes
  def show_frame_at(seconds)
    ($frame_times ||= []) << seconds.to_f
    super
  end
end
Sketchup::Pages.prepend(RecordFrameTimes)


model = open_with_stack(stack('SCENE'))
pages = model.pages
pages.selected_page = pages[1]
other = frame
pages.selected_page = pages[0]
user = frame
check_equal('Done', run_stack, 'the scene run')
settles_to(pages[0], 'the user\'s scene after the run') { model.pages.selected_page }
share = close_share(mix(user, other, 0.5), frame, 2)
check(share > 0.98, "only #{share} of the view is the two scenes half and half")
tool_off

# Scene 2 left at 4 s, scene 3 reached at 6 s.
model = open_with_stack(stack('TRANSITION'))
pages = model.pages
pages[0].delay_time = 1.0
pages[2].transition_time = 2.0
times = [4.0, 4.5, 5.0, 5.5, 6.0]
# A style sets only the options it holds, so the look of a frame depends on the styles shown before it: the
# frames are taken a second time, from the state that the first pass leaves and the run starts from.
frames = 2.times.map do
  pictures = times.map do |t|
    pages.show_frame_at(t)
    frame
  end
  pages.selected_page = pages[0]
  pictures
end.last
user = frame
$frame_times = []
check_equal('Done', run_stack, 'the transition run')
settles_to(pages[0], 'the user\'s scene after the transition') { model.pages.selected_page }
asked = $frame_times.chunk_while { |a, b| a == b }.map(&:first)
# Then the time of the user's scene, at the end of its delay, to give it back.
check_equal(times + [1.0], asked, 'the times asked of the host')
# Frame k is laid over the layer's picture, which starts as the user's view, with 0.2 + 0.3 x (k + 1) / 5;
# the layer's picture goes over the user's view with the layer's own opacity, 0.5.
laid = frames.each_with_index.reduce(user) { |picture, (f, k)| mix(picture, f, 0.2 + 0.3 * (k + 1) / 5.0) }
expected = mix(user, laid, 0.5)
share = close_share(expected, frame, 3)
check(share > 0.98, "only #{share} of the view is the frames laid with their opacities")
tool_off
puts 'scenes ok'
