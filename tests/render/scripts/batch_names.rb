# Each scene of a batch gets a file of its own, whatever the names: a name taken by another scene's numbered
# name, a name too long for the file system, a link at the name; a scene left out of the animation shows its
# own camera; a model named "...json" keeps its batch inside the renderings folder.
require_relative 'render_helpers'

model = prepare_model
pages = model.pages
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
long = 'é' * 150 # 300 bytes
pages[0].name = 'A_scene000002'
pages[1].name = 'A'
pages[2].name = 'A'
pages[3].name = 'Detail'
pages[3].include_in_animation = false
pages.add(long)
FileUtils.mkdir_p(folder)
outside = File.join(Dir.mktmpdir, 'outside.png')
File.write(outside, 'not the batch')
File.symlink(outside, File.join(folder, 'Detail.png'))

LimnexRenderTest.answers = ['', 'yes']
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 1, 2, 3, 4], 'batch_image_type' => 2 }, 320, 240),
      'the batch starts')
finish(:batch)
# The name is cut on a character boundary so that it and the writer's temporary name beside it both fit.
short = "#{'é' * 120}.png"
names = ['A_scene000002.png', 'A.png', 'A_scene000002_2.png', 'Detail.png', short]
check_equal(names.sort, Dir.children(folder).sort, 'a file for each scene')
check_equal([], LimnexRenderTest.failed_files(:batch), 'every image written')
check_equal('not the batch', File.read(outside), 'the file behind the link is untouched')
check(!File.symlink?(File.join(folder, 'Detail.png')), 'the link is replaced by the image')
pictures = names.to_h { |n| [n, Hostsim::Native.read_png(File.join(folder, n))] }
check(pictures.values.all? { |p| p[0, 2] == [320, 240] }, 'images of the view size')

# The scene left out of the animation, rendered again while it is in the animation: the same picture.
pages[3].include_in_animation = true
alone = Dir.mktmpdir
LimnexRenderTest.answers = [alone]
LimnexRenderTest.render(:batch, { 'batch_scenes' => [3], 'batch_image_type' => 2 }, 320, 240)
finish(:batch)
check(pictures['Detail.png'][3] == Hostsim::Native.read_png(File.join(alone, 'Detail.png'))[3],
      'the scene outside the animation shows its own camera')
check(pictures['Detail.png'][3] != pictures['A.png'][3], 'and not that of another scene')
LimnexRenderTest.dialogs

# A model named "...json": the stem ".." takes the scene names' rule, and the default folder is "untitled".
model = reopen(model, File.join(Dir.mktmpdir, '...json'))
LimnexEx.applyEffect
ticks(5)
LimnexRenderTest.dialogs
LimnexRenderTest.answers = ['']
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'started')
finish(:batch)
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'no question about a full folder')
check_equal(['A_scene000002.png'], Dir.children(File.join(LimnexRenderTest.renderings_folder, 'untitled')),
            'the image in the default folder')
check_equal([], Dir.glob(File.join(LimnexRenderTest.renderings_folder, '..', '*.png')), 'nothing above it')
puts 'batch_names ok'
