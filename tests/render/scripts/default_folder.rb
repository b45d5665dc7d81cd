# The default folder the batch made for the folder dialog is removed again only when the batch does not go
# into it: the folder itself is compared, so the same folder spelled another way is kept and written.
require_relative 'render_helpers'

prepare_model
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
FileUtils.rm_rf(folder)
LimnexRenderTest.answers = [File.join(LimnexRenderTest.renderings_folder, '.', 'with-stack') + '/']
check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2], 'batch_image_type' => 2 }, 320, 240), 'batch')
finish(:batch)
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'no message')
check_equal(%w[Front.png Top.png], Dir.children(folder).sort, 'the batch wrote into the folder')

# Cancelled, the folder made for the dialog goes again.
FileUtils.rm_rf(folder)
LimnexRenderTest.answers = ['cancel']
check(!LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 320, 240), 'cancelled')
check(!File.exist?(folder), 'the folder made for the dialog is gone')
puts 'default_folder ok'
