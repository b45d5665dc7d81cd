# A large but valid stored stack read under a limit on the address space: it loads when the limit leaves
# room for the stack itself, and when it does not, the stored bytes are kept through a later save.
require_relative 'check'
require 'tmpdir'
require 'zlib'

DIR = Dir.mktmpdir
NAME_BYTES = 200 << 20

# The project stream of one layer (type 1) whose name is NAME_BYTES long, compressed piece by piece so
# that the script itself never holds it whole.
def stored_big_stack
  head = [1, 0, 1, 0, 1, 0, 0, 1, 1, 4].pack('l<*') + 'name' + [1, NAME_BYTES].pack('l<*')
  deflate = Zlib::Deflate.new
  compressed = deflate.deflate(head)
  piece = 'n' * (1 << 20)
  (NAME_BYTES >> 20).times { compressed << deflate.deflate(piece) }
  compressed << deflate.deflate([0].pack('l<'), Zlib::FINISH)
  deflate.close
  { 'serialization_v' => 2, 'buffer_size' => head.bytesize + NAME_BYTES + 4,
    'compressed_size' => compressed.bytesize, '0' => Hostsim::RenderJob.chunk_array(compressed) }
end

def address_space
  File.read('/proc/self/status')[/^VmSize:\s+(\d+)/, 1].to_i * 1024
end

# Opens the model file with the address space limited to `extra` bytes more than now.
def open_limited(path, extra)
  GC.start
  _, hard = Process.getrlimit(:AS)
  Process.setrlimit(:AS, address_space + extra, hard)
  begin
    Sketchup.open_file(path)
    model = Sketchup.active_model
    check(Hostsim.run_until(5) { LimnexEx.observed_models == [model] }, "no model object for #{path}")
    yield model
  ensure
    Process.setrlimit(:AS, hard, hard)
  end
  model
end

Sketchup.file_new
scratch = Sketchup.active_model
d = scratch.attribute_dictionary('Limnex', true)
stored_big_stack.each { |key, value| d[key] = value }
stored = d.to_a
path = File.join(DIR, 'big.json')
scratch.save_copy(path)
scratch.close

# Room for the decompressed stream and the one copy of the name that the stack keeps, not for more.
model = open_limited(path, 3 * NAME_BYTES) { |_| nil }
layers = LimnexTest.layers
check_equal(1, layers.size, "the large stack was not read: #{extension_log}")
check_equal(NAME_BYTES, layers[0][2].bytesize, 'the name of the large layer')
layers = nil
model.close
Hostsim.run_until(3) { LimnexEx.observed_models.empty? }

# No room even for the stream: the read fails, which is reported, and a save keeps the stored bytes.
open_limited(path, NAME_BYTES / 2) do |limited|
  limited.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
  limited.save(File.join(DIR, 'saved.json'))
  check_equal([], LimnexTest.layers, 'a stack that could not be read')
  check(extension_log.include?('not enough memory'), 'the failure was not reported')
  check_equal(stored, limited.attribute_dictionary('Limnex').to_a, 'the stored stack after a save')
end
puts 'storage_memory ok'
