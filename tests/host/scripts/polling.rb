# On a host before 15 the model's timer polls layer visibility; from 14 on the layer observers report the
# change as well, and it is reported once.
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
