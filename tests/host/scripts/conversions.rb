# The host helpers that convert between Ruby and native values: transformations, strings, 32-bit attributes,
# stored chunks; and where the product looks for pictures and keeps their previews.
require_relative 'check'
require 'tmpdir'

model = Sketchup.active_model

# Scales 2, 3 and 1 with the origin at (5, 6, 7): the axes are scaled, the origin is not.
scaled = [2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1].map(&:to_f)
check_equal(scaled, LimnexTest.convert_xform(Geom::Transformation.new(scaled)), 'a host transformation')
rotated = [0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1].map(&:to_f)
check_equal(rotated, LimnexTest.convert_xform(Geom::Transformation.new(rotated)), 'a rotation')
# Anything else is read through to_a, column after column; the way back gives the same numbers.
numbers = (1..16).map(&:to_f)
check_equal(numbers, LimnexTest.convert_xform(numbers), 'sixteen numbers')
back = LimnexTest.matrix_to_xform(numbers)
check(back.is_a?(Geom::Transformation), 'a matrix becomes a Geom::Transformation')
check_equal(numbers, back.to_a, 'the transformation made from a matrix')

text = LimnexTest.rb_str('grüße')
check_equal('grüße'.b, text.b, 'the UTF-8 bytes of a text')
check_equal(Encoding::ASCII_8BIT, text.encoding, 'no encoding tag')
check_equal('a', LimnexTest.rb_str("a\0b"), 'the text ends at the first NUL')
check_equal('', LimnexTest.rb_str("\xff\xfe"), 'a text that is no UTF-8 gives the empty string')

check_equal(true, LimnexTest.set_dict_attr(model, 'count', 5), 'setting an attribute')
check_equal(5, LimnexTest.get_dict_attr(model, 'count'), 'reading it back')
check_equal(5, model.get_attribute('LimnexTest', 'count'), 'stored as an Integer')
LimnexTest.set_dict_attr(model, 'count', 2**32 + 7)
check_equal(7, LimnexTest.get_dict_attr(model, 'count'), 'only the low 32 bits are stored')
LimnexTest.set_dict_attr(model, 'count', -3)
check_equal(-3, model.get_attribute('LimnexTest', 'count'), 'the low 32 bits as a signed value')
check_equal(-3, LimnexTest.get_dict_attr(model, 'count'), 'read back sign-extended')
check_equal(nil, LimnexTest.get_dict_attr(model, 'missing'), 'a missing attribute')
model.set_attribute('LimnexTest', 'big', 2**40)
model.set_attribute('LimnexTest', 'text', '12')
check_equal(nil, LimnexTest.get_dict_attr(model, 'big'), 'a value beyond 32 bits')
check_equal(nil, LimnexTest.get_dict_attr(model, 'text'), 'a text')

dictionary = model.attribute_dictionary('LimnexTest')
dictionary['size'] = 1234
dictionary['negative'] = -1
check_equal([1234, 1234], LimnexTest.int_attributes(dictionary, 'size'), 'an integer attribute')
check_equal([-1, 4_294_967_295], LimnexTest.int_attributes(dictionary, 'negative'), 'read signed and unsigned')
%w[missing big text].each { |key| check_equal([0, 0], LimnexTest.int_attributes(dictionary, key), key) }

check_equal([3, 0x030201, 0], LimnexTest.char_buffer_to_array("\x01\x02\x03"), 'a chunk of three bytes')
check_equal([4, 0x030201, 4], LimnexTest.char_buffer_to_array("\x01\x02\x03\x04"), 'a chunk of four bytes')
check_equal([0, 0], LimnexTest.char_buffer_to_array(''), 'an empty chunk')
check_equal([6, "\x01\x02\x03\x04\x00\x00####".b], LimnexTest.array_to_char_buffer([4, 0x030201, 4], 6),
            'the groups written back')
check_equal([4, "\x01\x02\x03\x04####".b], LimnexTest.array_to_char_buffer([4, 0x030201, 4], 4),
            'never past the room given')
check_equal([0, '####'], LimnexTest.array_to_char_buffer([4], 0), 'only the count')
check_equal([0, '########'], LimnexTest.array_to_char_buffer('not an array', 4), 'not an array')

# Pictures named relative to the model: among the installed pictures (beside the module, wherever the working
# folder is), then in the model's folder once it has one.
installed = LimnexTest.installed_images_path
check(File.absolute_path?(installed), "the installed pictures' folder is explicit: #{installed}")
check_equal('LayerImageImages', File.basename(installed), 'the installed pictures')
check(!Dir.glob(File.join(File.dirname(installed), '*.so')).empty?, "beside the module: #{installed}")
dir = Dir.mktmpdir
picture = File.join(dir, 'paper.ppm')
File.binwrite(picture, "P6\n4 2\n255\n" + ([200, 100, 50].pack('C*') * 8))
Dir.chdir(Dir.tmpdir) do
  check_equal(nil, LimnexTest.load_picture('paper.ppm'), 'a model never saved has no folder')
  model.save(File.join(dir, 'saved.json'))
  check_equal([4, 2], LimnexTest.load_picture('paper.ppm'), 'found in the folder of the saved model')
end
check_equal(true, LimnexTest.thumbnail(picture), 'a preview')
check(File.exist?(File.join(user_folder, 'tmp', 'Thumbnails', 'paper_96x64.ppm')), 'the preview is cached')
puts 'conversions ok'
