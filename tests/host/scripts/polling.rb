# On a host before 15 layer visibility reaches no observer: the model's timer polls it.
require_relative 'check'

model = Sketchup.active_model
layer = model.layers.add('Walls')
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
Hostsim.run(0.3)
take_trail
layer.visible = false
check(Hostsim.run_until(3) { take_trail.include?('layer Walls') }, 'the hidden layer was not reported')
Hostsim.run(0.3)
check_equal([], take_trail, 'a layer reported twice')
puts 'polling ok'
