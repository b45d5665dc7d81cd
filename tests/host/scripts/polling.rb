# On a host before 15 the model's timer polls layer visibility; from 14 on the layer observers report the
# change as well, and it is reported once, whichever way it arrives.
require_relative 'check'

model = Sketchup.active_model
layer = model.layers.add('Walls')
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
ticks(3)
take_trail
layer.visible = false
check(Hostsim.run_until(3) { take_trail.include?('layer Walls') }, 'the hidden layer was not reported')
ticks(3)
check_equal([], take_trail, 'a layer reported twice')

# The model object's own member takes the same path: the timer learns of the change and stays quiet.
layer.visible = true
take_trail
LimnexTest.call_layer_changed(model.layers, layer)
check_equal(['layer Walls'], take_trail, 'the change through the member')
ticks(3)
check_equal([], take_trail, 'a change through the member reported twice')
puts 'polling ok'
