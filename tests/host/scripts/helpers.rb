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
[[0, false, 0.0], [0, true, 2.0], [1, false, 3.0], [1, true, 4.0], [2, false, 4.5], [-1, false, -1.0],
 [3, true, -1.0]].each do |page, include_delay, expected|
  check((LimnexTest.page_time(page, include_delay) - expected).abs < 1e-5, "page #{page} #{include_delay}")
end
model.pages[1].include_in_animation = false
check((LimnexTest.page_time(2, false) - 3.0).abs < 1e-5, 'a scene left out of the animation is not counted')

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
