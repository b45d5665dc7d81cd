# Storage in the model: the dictionary of a small payload, reopening, an older version made by hand, and
# damaged dictionaries that are refused and kept.
require_relative 'check'
require 'zlib'
require 'tmpdir'

DIR = Dir.mktmpdir

def chunk_array(bytes)
  b = bytes.bytes
  [b.size] + (0..b.size / 3).map { |j| (0..2).sum { |k| (b[3 * j + k] || 0) << (8 * k) } }
end

def dictionary_hash(model)
  dictionary = model.attribute_dictionary('Limnex')
  dictionary && dictionary.keys.to_h { |k| [k, dictionary[k]] }
end

# A model saved to its own file, closed, and opened again; the trail of the reopening.
def reopen(model, name)
  path = File.join(DIR, "#{name}.json")
  model.save(path)
  model.close
  Hostsim.run_until(3) { LimnexEx.observed_models != [model] }
  take_trail
  Sketchup.open_file(path)
  reopened = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [reopened] }, "no model object for #{name}")
  [reopened, take_trail]
end

def new_model
  Sketchup.file_new
  model = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object for a new model')
  take_trail
  model
end

payload = 'Limnex keeps its layers in the model.'
model = new_model
LimnexTest.payload = payload
model.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
model.save(File.join(DIR, 'small.json'))
compressed = Zlib::Deflate.deflate(payload)
check_equal({ 'serialization_v' => 2, 'buffer_size' => payload.bytesize, 'compressed_size' => compressed.bytesize,
              '0' => chunk_array(compressed) }, dictionary_hash(model), 'the dictionary of a small payload')

LimnexTest.payload = ''
reopened, trail = reopen(model, 'small')
check(trail.include?("read small #{payload}"), "reopening: #{trail.inspect}")
check_equal(dictionary_hash(model), dictionary_hash(reopened), 'the reopened dictionary')

# Writing twice leaves only the chunks of the second write.
LimnexTest.payload = 'second'
reopened.save
check_equal(%w[serialization_v buffer_size compressed_size 0].sort, dictionary_hash(reopened).keys.sort, 'keys')

# An older model: version 1, made by hand.
old = new_model
older = 'made by an older version'
stream = Zlib::Deflate.deflate(older)
dictionary = old.attribute_dictionary('Limnex', true)
dictionary['serialization_v'] = 1
dictionary['buffer_size'] = older.bytesize
dictionary['compressed_size'] = stream.bytesize
dictionary['0'] = chunk_array(stream)
LimnexTest.payload = ''
_, trail = reopen(old, 'older')
check(trail.include?("read older #{older}"), "older version: #{trail.inspect}")

# Damaged dictionaries: refused, reported, and kept through later saves until the model has new data.
good = { 'serialization_v' => 2, 'buffer_size' => payload.bytesize, 'compressed_size' => compressed.bytesize,
         '0' => chunk_array(compressed) }
damages = {
  'missing_chunk' => ->(d) { d.delete_key('0') },
  'wrong_buffer_size' => ->(d) { d['buffer_size'] = payload.bytesize + 7 },
  'zero_buffer_size' => ->(d) { d['buffer_size'] = 0 },
  'wrong_compressed_size' => ->(d) { d['compressed_size'] = compressed.bytesize - 4 },
  'text_size' => ->(d) { d['buffer_size'] = 'many' },
  'bad_zlib' => ->(d) { d['0'] = d['0'].each_with_index.map { |v, i| i == 4 ? v ^ 0x5a5a5a : v } },
  'chunk_not_array' => ->(d) { d['0'] = 'bytes' }
}
damages.each do |name, damage|
  m = new_model
  d = m.attribute_dictionary('Limnex', true)
  good.each { |k, v| d[k] = v }
  damage.call(d)
  stored = dictionary_hash(m)
  LimnexTest.payload = ''
  reopened, trail = reopen(m, name)
  check(trail.include?("read #{name} "), "#{name}: #{trail.inspect}")
  check(extension_log.include?('cannot be read'), "#{name} was not reported")
  LimnexTest.payload = 'would overwrite'
  reopened.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
  reopened.save
  check_equal(stored, dictionary_hash(reopened), "#{name}: the stored data was not kept")
  LimnexTest.accept_new_data
  reopened.save
  check_equal('would overwrite'.bytesize, dictionary_hash(reopened)['buffer_size'], "#{name}: new data after accepting")
end
puts 'storage ok'
