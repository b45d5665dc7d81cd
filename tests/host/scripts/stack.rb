# The product's model object keeps the model's layer stack in the model file.
require_relative 'check'
require 'tmpdir'

DIR = Dir.mktmpdir

def open_again(model, name)
  path = File.join(DIR, "#{name}.json")
  model.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
  model.save(path)
  model.close
  Sketchup.open_file(path)
  reopened = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [reopened] }, "no model object for #{name}")
  reopened
end

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
check_equal([], LimnexTest.layers, 'a new model has an empty stack')
[[1, 'Hue'], [5, 'Blur'], [7, 'Bloom']].each { |type, name| check(LimnexTest.add_layer(type, name), "add #{name}") }
layers = LimnexTest.layers
check_equal([[1, 'Hue'], [5, 'Blur'], [7, 'Bloom']], layers.map { |t, _, n| [t, n] }, 'the stack made')

reopened = open_again(model, 'three')
check_equal(layers, LimnexTest.layers, 'the stack after reopening')
stored = reopened.attribute_dictionary('Limnex').to_a
reopened = open_again(reopened, 'again')
check_equal(stored, reopened.attribute_dictionary('Limnex').to_a, 'an unchanged stack is stored unchanged')

# A stream the stack cannot read, in a model file made without the extension: refused, and kept through a
# later save.
Sketchup.file_new
scratch = Sketchup.active_model
junk = 'not a project stream'
d = scratch.attribute_dictionary('Limnex', true)
Hostsim::RenderJob.stored_dictionary(junk).each { |key, value| d[key] = value }
kept = d.to_a
path = File.join(DIR, 'broken.json')
scratch.save_copy(path)
# The copy carries the model's GUID, so the model goes before its copy is opened.
scratch.close
Sketchup.open_file(path)
broken = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [broken] }, 'no model object for the broken model')
check_equal([], LimnexTest.layers, 'a stack that cannot be read')
check(extension_log.include?('the layer stack cannot be loaded'), 'the refusal was not logged')
check_equal(kept, broken.attribute_dictionary('Limnex').to_a, 'the stored stream as opened')
broken.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
broken.save
check_equal(kept, broken.attribute_dictionary('Limnex').to_a, 'the stored stream was replaced')
puts 'stack ok'
