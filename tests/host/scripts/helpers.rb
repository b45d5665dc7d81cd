# The host helpers: scene times, scene names, the model folder and the class queries.
require_relative 'check'

model = Sketchup.active_model
model.options['PageOptions']['TransitionTime'] = 0.5
[[2, 1], [-1, -1], [3, 2]].each_with_index do |(delay, transition), i|
  page = model.pages.add("Scene #{i + 1}")
  page.delay_time = delay
  page.transition_time = transition
end
check_equal(%w[Scene\ 1 Scene\ 2 Scene\ 3], LimnexTest.page_names, 'scene names')

def check_times(cases, what)
  cases.each do |page, include_delay, expected|
    got = LimnexTest.page_time(page, include_delay)
    check((got - expected).abs < 1e-5, "#{what}: page #{page} #{include_delay}: expected #{expected}, got #{got}")
  end
end

# A scene's transition is the move into it: scene 1 from 0 for 2 s, the move into scene 2 takes the default
# 0.5 s, scene 2 for the default 1 s, the move into scene 3 takes 2 s.
check_times([[0, false, 0.0], [0, true, 2.0], [1, false, 2.5], [1, true, 3.5], [2, false, 5.5], [2, true, 8.5],
             [-1, false, -1.0], [3, true, -1.0]], 'scene times')

# The host shows each scene, not a move towards it, at the times the extension gives for it (without
# transitions a scene's start is also the previous one's end, so only its end tells it).
def check_shown(model, what, includes = [false, true])
  model.pages.each_with_index do |page, i|
    includes.each do |include_delay|
      shown, ratio = model.pages.show_frame_at(LimnexTest.page_time(i, include_delay))
      check_equal([page.name, 0.0], [shown.name, ratio], "#{what}: the host at the time of #{page.name}")
    end
  end
end

check_shown(model, 'scene times')
model.options['PageOptions']['ShowTransition'] = false
check_times([[1, false, 2.0], [2, false, 3.0], [2, true, 6.0]], 'transitions switched off')
check_shown(model, 'transitions switched off', [true])
model.options['PageOptions']['ShowTransition'] = true
model.pages[1].hostsim_include_in_animation = false
# The move after scene 1 goes into scene 3, for scene 3's transition; the scene left out is shown at no time
# (the walk past it would end at the last scene).
check_times([[2, false, 4.0], [1, false, 4.0], [1, true, -1.0], [2, true, 7.0]], 'a scene left out of the animation')

check_equal(['icons'], LimnexTest.bitmap_folders.map { |f| File.basename(f) }, 'the bitmap folders after start-up')
check_equal('', LimnexTest.active_model_folder, 'the folder of a model never saved')
dir = Dir.mktmpdir
model.save(File.join(dir, 'saved.json'))
check_equal(File.realpath(dir), File.realpath(LimnexTest.active_model_folder), 'the folder of a saved model')

face = model.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
check(LimnexTest.is_of_class(face, 'Face'), 'a face is a Face')
check(LimnexTest.is_of_class(face, 'Sketchup::Face'), 'a face is a Sketchup::Face')
check(!LimnexTest.is_of_class(face, 'Edge'), 'a face is no Edge')
check(LimnexTest.is_of_class(5, 'Integer'), '5 is an Integer')
puts 'helpers ok'
