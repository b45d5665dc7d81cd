# Shared by the tool scripts: a model that holds the layer stack the test wrote, and picture comparison.
require_relative 'check'
require 'zlib'
require 'tmpdir'

# Stores the project stream in the model the way the extension keeps it, saves the model and opens it
# again, so that the model object reads the stack when it is made.
def open_with_stack(bytes)
  model = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
  stream = Zlib::Deflate.deflate(bytes)
  data = stream.bytes
  d = model.attribute_dictionary('Limnex', true)
  d['serialization_v'] = 2
  d['buffer_size'] = bytes.bytesize
  d['compressed_size'] = stream.bytesize
  d['0'] = [data.size] + (0..data.size / 3).map { |j| (0..2).sum { |k| (data[3 * j + k] || 0) << (8 * k) } }
  path = File.join(Dir.mktmpdir, 'with-stack.json')
  model.save_copy(path)
  model.close
  Sketchup.open_file(path)
  reopened = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [reopened] }, 'no model object after reopening')
  reopened
end

def stack_bytes
  File.binread(ENV.fetch('LIMNEX_STACK_FILE'))
end

# The share of pixels (rows of [r, g, b]) where actual is the colour inverse of reference.
def inverted_share(reference, actual)
  same = reference.zip(actual).count { |r, a| r.map { |c| 255 - c } == a }
  same.to_f / reference.size
end
